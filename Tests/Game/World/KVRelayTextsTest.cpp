/*
 * Checks the relay texts byte for byte: the route briefing, the inscriptions picked by index, and
 * the progress line worked out from a run's objectives. The expected strings are UTF-8, so the
 * texts go through ToUtf8 before they are compared, while single letters are looked up by UTF-16
 * index. MakeObjective and MakeRun build small runs in memory, and the table rows hold each input
 * beside its expected result.
 */
#include "Korvanthel/World/KVRelayTexts.h"

#include "Korvanthel/Data/KVCatalogue.h"
#include "Korvanthel/Data/KVRun.h"

#include <gtest/gtest.h>

#include <string>

namespace
{
// Expected texts as UTF-8 bytes with every non-ASCII letter escaped, so the check does not depend on how this
// file's own literals are decoded: É C3 89, é C3 A9, í C3 AD, ñ C3 B1, ó C3 B3, ú C3 BA.
const std::string ExpectedBriefing =
	"LA CUENCA DE LOS REL\xC3\x89S\nAbre un paso seguro para la ruta de carga. Sigue el destino del mapa y completa "
	"el objetivo actual. El bot\xC3\xADn llega al almac\xC3\xA9n al confirmar la extracci\xC3\xB3n.";

// The first literal is closed right after \xB1 because a hex escape takes in every hex digit that
// follows, and the next letter, a, would be read as part of the byte.
const std::string ExpectedInscriptions[3] = {
	"PASO DE SERVICIO: la se\xC3\xB1"
	"al junto al rel\xC3\xA9 identifica una ruta de carga; su luz no confirma una captura. El progreso del "
	"objetivo indica el control real.",
	"BASTIDOR REPARADO: un refuerzo distinto cruza la junta. Permite reconocer mantenimiento anterior; no "
	"identifica a su fabricante ni atribuye ese trabajo al T0.",
	"PUNTO DE CARGA: dos franjas de desgaste terminan junto al soporte. Indican uso repetido; no prueban "
	"qui\xC3\xA9n transit\xC3\xB3 ni el destino de las facciones de Tesmari.",
};

// An unfinished line is this prefix, the count as n/2 and PresenceHint; CompleteLine replaces all
// of it.
const std::string PresenceLinePrefix = "PASO DE SERVICIO | rel\xC3\xA9s asegurados ";
const std::string PresenceHint = " | captura por presencia en orden; la oposici\xC3\xB3n disputa";
const std::string CompleteLine = "PASO DE SERVICIO | rel\xC3\xA9s asegurados 2/2 | contin\xC3\xBA"
								 "a al siguiente destino";

FKVObjective MakeObjective(int32 Family, int32 Step, bool bComplete)
{
	FKVObjective Objective;
	Objective.Family = Family;
	Objective.Step = Step;
	Objective.Complete = bComplete;
	return Objective;
}

FKVRun MakeRun(std::initializer_list<FKVObjective> Objectives)
{
	FKVRun Run;
	for (const FKVObjective& Objective : Objectives)
	{
		Run.Objectives.Add(Objective);
	}
	return Run;
}

TEST(KVRelayTexts, BriefingIsByteExactWithItsLineBreak)
{
	const FString Briefing = GetRouteBriefingText();
	EXPECT_EQ(Briefing.ToUtf8(), ExpectedBriefing);
	// The title is 22 UTF-16 units long, so the line feed sits at index 22; in UTF-8 bytes it
	// would be 23, since É takes two.
	EXPECT_EQ(Briefing.FindChar(u'\n'), 22);
	EXPECT_EQ(Briefing[20], u'\u00C9');
}

TEST(KVRelayTexts, InscriptionByIndex)
{
	struct FIndexCase
	{
		int32 Index;
		const std::string* Expected; // nullptr: empty
	};
	// Indices outside 0 to 2, up to both ends of int32, must give an empty text.
	const FIndexCase Cases[] = {
		{-2147483647 - 1, nullptr},
		{-1, nullptr},
		{0, &ExpectedInscriptions[0]},
		{1, &ExpectedInscriptions[1]},
		{2, &ExpectedInscriptions[2]},
		{3, nullptr},
		{2147483647, nullptr},
	};
	for (const FIndexCase& Case : Cases)
	{
		SCOPED_TRACE(testing::Message() << "index " << Case.Index);
		const FString Text = GetRouteInscriptionText(Case.Index);
		EXPECT_EQ(Text.ToUtf8(), Case.Expected != nullptr ? *Case.Expected : std::string());
	}
	// The letter ñ is one UTF-16 unit.
	EXPECT_EQ(GetRouteInscriptionText(0)[23], u'\u00F1');
}

TEST(KVRelayTexts, RelayObjectiveAndProgressLine)
{
	struct FProgressCase
	{
		const char* Name;
		FKVRun Run;
		bool bExpectRelay;
		std::string ExpectedLine;
	};
	const int32 Control = EKVObjectiveFamily::Control;
	// The count is Step held to 0..2, so -4 reads 0/2 and 3 reads 2/2. Complete alone decides the
	// wording: step 2 without it keeps the hint, step 0 with it gives the finished line. The
	// control objective may stand at a later position, as in FreshRelay, and the first of two is
	// the one that counts.
	const FProgressCase Cases[] = {
		{"NoObjectives", MakeRun({}), false, ""},
		{"NoControl", MakeRun({MakeObjective(0, 2, true), MakeObjective(1, 1, false), MakeObjective(5, 0, false)}),
			false, ""},
		{"FreshRelay",
			MakeRun({MakeObjective(3, 0, false), MakeObjective(Control, 0, false), MakeObjective(4, 0, false)}), true,
			PresenceLinePrefix + "0/2" + PresenceHint},
		{"OneSecured", MakeRun({MakeObjective(Control, 1, false)}), true, PresenceLinePrefix + "1/2" + PresenceHint},
		{"StepTwoNotComplete", MakeRun({MakeObjective(Control, 2, false)}), true,
			PresenceLinePrefix + "2/2" + PresenceHint},
		{"StepThreeCountsAsTwo", MakeRun({MakeObjective(Control, 3, false)}), true,
			PresenceLinePrefix + "2/2" + PresenceHint},
		{"NegativeStepCountsAsZero", MakeRun({MakeObjective(Control, -4, false)}), true,
			PresenceLinePrefix + "0/2" + PresenceHint},
		{"Complete", MakeRun({MakeObjective(Control, 0, true)}), true, CompleteLine},
		{"OnlyTheFirstControlCounts", MakeRun({MakeObjective(Control, 1, false), MakeObjective(Control, 0, true)}),
			true, PresenceLinePrefix + "1/2" + PresenceHint},
	};
	for (const FProgressCase& Case : Cases)
	{
		SCOPED_TRACE(Case.Name);
		EXPECT_EQ(HasRelayObjective(Case.Run), Case.bExpectRelay);
		EXPECT_EQ(FormatRelayProgressLine(Case.Run).ToUtf8(), Case.ExpectedLine);
	}
}
} // namespace
