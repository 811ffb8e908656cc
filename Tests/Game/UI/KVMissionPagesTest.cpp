// The mission pages on the real engine: the rows of each state at text scales 1.0 and 1.3, the contract options'
// cycles and draws, the preference put-backs, the quit buttons, the report's deposit line, the wrapped notes' real
// heights and a walk over the page moves with scripted clicks.

#include "Core/Guid.h"
#include "Slate/HorizontalBox.h"

#include "Korvanthel/Data/KVCatalogue.h"
#include "Korvanthel/UI/KVUI.h"
#include "Korvanthel/World/KVObjectivePlan.h"
#include "Game/Support/KVActiveRunFixture.h"
#include "Game/Support/KVMenuTestSupport.h"

#include <filesystem>
#include <map>
#include <set>
#include <string>
#include <vector>

using namespace KVMenuTest;

namespace
{
using namespace KVUI;

// The page rows a test expects: the slot's type, its text (exact, or a prefix when bPrefix), the size before the
// text scale, the colour (a button's or the text's) and the top padding.
struct FRowSpec
{
	const char* Type;
	std::string Text;
	int32 Size;
	FLinearColor Colour;
	float PaddingY;
	bool bPrefix = false;
};

// Golden scaled sizes: RoundToInt of the float product, halves up.
int32 Scaled(int32 Size, float Scale)
{
	// 12 * 1.3 = 15.6 gives 16. For 15 the float product lands on 19.5 and goes up to 20. A scale
	// other than 1.0 is taken as 1.3, and at() throws for a size missing from the table, so a row
	// with a new size needs an entry here first.
	static const std::map<int32, int32> At130 = {{12, 16}, {13, 17}, {14, 18}, {15, 20}, {16, 21}, {17, 22}, {18, 23}};
	return Scale == 1.0f ? Size : At130.at(Size);
}

// A text row carries 4 units of padding above and below; the colour is the text's own.
FRowSpec Text(const std::string& Content, int32 Size, const FLinearColor& Colour, bool bPrefix = false)
{
	return FRowSpec{"STextBlock", Content, Size, Colour, 4.0f, bPrefix};
}

// The label size is fixed at 12 before scaling. The colour is the button's, so rows for deploying,
// abandoning and confirming a loss pass their own.
FRowSpec Button(const std::string& Label, float PaddingY, const FLinearColor& Colour = Palette::Button)
{
	return FRowSpec{"SButton", Label, 12, Colour, PaddingY, false};
}

// Tests write run, preference and game mode state straight into the live game, then open or
// rebuild a page and compare the rows dumped from its widgets. A change made under an open menu is
// followed by RebuildMenu before the rows are read again.
class FKVMissionPagesTest : public FKVMenuTest
{
protected:
	void SetUp() override
	{
		StartGame();
		ASSERT_NE(Controller(), nullptr);
		// In the order the store line prints them: Aleacion, Electronicos, Actuadores, Compuesto,
		// Nucleos, Marcas. Almacen below spells out the same numbers, so the two must change
		// together.
		Instance()->Profile->Resources = {2, 3, 0, 0, 0, 7};
	}

	// Looks the run up on each call instead of keeping a reference, so it still works after a test
	// has stopped and restarted the game. The result refers to the live profile: assigning to it
	// replaces the stored run.
	FKVRun& Run() { return Instance()->Profile->Run; }

	// An active run of three objectives (Control in the middle when bControl) with seed 4242 and 11 sectors.
	void MakeActiveRun(bool bTraining, bool bControl = false)
	{
		FKVRun& R = Run();
		// Starts from a default run so that fields set by an earlier case, such as PreviewDesign,
		// Resolution or BossDead, do not leak into the next one.
		R = FKVRun();
		R.Id = FGuid::NewGuid();
		R.Active = true;
		R.Lab = bTraining;
		R.TrialScene = bTraining ? 1 : -1;
		R.Seed = 4242;
		// Zero-based: MISION prints the stage plus one, so stage 1 is objective 2 of 3.
		R.Stage = 1;
		// 90 seconds read as "1.5 min" on MISION and as "90.0 s" in the training line of OBJETIVO.
		R.Elapsed = 90.0f;
		// Default-made sectors are enough here, because the page row prints just their number.
		R.Chunks.SetNum(11);
		R.Loot = {1, 0, 2, 0, 0, 0};
		R.Objectives.SetNum(3);
		R.Objectives[0].Family = EKVObjectiveFamily::Destruction;
		R.Objectives[1].Family = bControl ? EKVObjectiveFamily::Control : EKVObjectiveFamily::Defense;
		R.Objectives[2].Family = EKVObjectiveFamily::Transport;
	}

	// The body rows after the notice line.
	std::vector<FMenuRow> PageRows() const
	{
		std::vector<FMenuRow> Rows = DumpRows(BodyBox());
		// EXPECT and not ASSERT, because a gtest ASSERT cannot be used in a function that returns
		// a value. The check below then keeps erase away from an empty vector, where it would be
		// undefined.
		EXPECT_FALSE(Rows.empty());
		if (!Rows.empty())
		{
			Rows.erase(Rows.begin());
		}
		return Rows;
	}

	// Compares the whole page in order, so an extra, missing or moved row fails. Expected sizes
	// are given before scaling and go through Scaled here; paddings are compared unscaled.
	void ExpectRows(const std::vector<FRowSpec>& Expected, float Scale)
	{
		const std::vector<FMenuRow> Rows = PageRows();
		// Must stop here on a mismatch, since the loop indexes both vectors with one counter. The
		// ASSERT leaves this helper alone; the calling test goes on with its next step.
		ASSERT_EQ(Rows.size(), Expected.size()) << DescribeRows(Rows);
		for (size_t Index = 0; Index < Rows.size(); ++Index)
		{
			SCOPED_TRACE(Index);
			const FRowSpec& Spec = Expected[Index];
			EXPECT_EQ(Rows[Index].Type, Spec.Type);
			if (Spec.bPrefix)
			{
				// rfind with position 0 can match at the very start or not at all, which makes it
				// a prefix test.
				EXPECT_EQ(Rows[Index].Text.rfind(Spec.Text, 0), 0u) << Rows[Index].Text;
			}
			else
			{
				EXPECT_EQ(Rows[Index].Text, Spec.Text);
			}
			EXPECT_EQ(Rows[Index].Size, Scaled(Spec.Size, Scale));
			EXPECT_TRUE(SameColour(Rows[Index].Colour, Spec.Colour)) << Rows[Index].Text;
			EXPECT_EQ(Rows[Index].Padding, FMargin(0.0f, Spec.PaddingY)) << Rows[Index].Text;
		}
	}

	// A contract seed whose plan (priority 0) holds Control or not, and has the given hazard bits.
	static int32 FindSeed(bool bControl, int32 Hazards)
	{
		// Tries seeds upward from 1 and returns the first match, so the result is the same on each
		// run. The hazard bits must be equal, not merely included: asking for Cold rejects a plan
		// with Cold and Mud. 0 means that none was found.
		for (int32 Seed = 1; Seed < 100000; ++Seed)
		{
			const FKVContractPlan Plan = PlanContract(Seed, 0);
			if (Plan.Families.Contains(EKVObjectiveFamily::Control) == bControl && Plan.Hazards == Hazards)
			{
				return Seed;
			}
		}
		return 0;
	}
};

const std::string Almacen =
	"ALMACEN: Aleacion 2  |  Electronicos 3  |  Actuadores 0  |  Compuesto 0  |  Nucleos 0  |  Marcas 7";

TEST_F(FKVMissionPagesTest, MisionRowsForEachRunState)
{
	for (const float Scale : {1.0f, 1.3f})
	{
		SCOPED_TRACE(Scale);
		Instance()->Preferences.TextScale = Scale;

		// A training run with a loaned design: no abandon button.
		MakeActiveRun(true);
		// An index into the piece designs; the page is expected to name that design as the loaned
		// piece.
		Run().PreviewDesign = 26;
		const std::string Loaned = GetPieceDesigns()[26].Name.ToUtf8();
		Controller()->OpenMenu(TEXT("MISION"));
		ExpectRows(
			{
				Button("INFORME / resultado de la expedición", 4.0f),
				Text("ENSAYO FIJO SIN RECOMPENSAS. No cambia tu arsenal ni acelera fabricaciones.", 16,
					Palette::Heading),
				Text("PIEZA PRESTADA SOLO PARA ESTA PRUEBA: " + Loaned, 14, Palette::Amber),
				Button("REPETIR MISMA ESCENA / reinicia solo el ensayo", 5.0f),
				Button("VOLVER A BASE / terminar ensayo", 5.0f),
				Button("SEGUIR ENSAYO", 6.0f),
				Button("SUSPENDER Y SALIR  /  conserva esta expedicion", 5.0f),
				Text(Almacen, 13, Palette::Heading),
			},
			Scale);

		// An expedition pending in base (stage 2 shows objective 3 of 3), then the same run in play.
		MakeActiveRun(false);
		Run().Stage = 2;
		// With an active expedition this flag picks the view: true gives the pending rows with
		// RETOMAR EXPEDICION, false the running rows with VOLVER AL COMBATE.
		GameMode()->bInBase = true;
		Controller()->RebuildMenu();
		const std::vector<FRowSpec> Pending = {
			Button("INFORME / resultado de la expedición", 4.0f),
			Text("EXPEDICION PENDIENTE: equipo bloqueado hasta retomarla o abandonarla.", 16, Palette::Amber),
			Text("Semilla 4242  |  11 sectores  |  1.5 min  |  Objetivo 3 / 3", 13, Palette::Text),
			Text("BOTIN PENDIENTE: Aleacion 1  |  Electronicos 0  |  Actuadores 2  |  Compuesto 0  |  Nucleos 0  |  "
				 "Marcas 0",
				13, Palette::Text),
			Button("RETOMAR EXPEDICION", 6.0f),
			Button("SUSPENDER Y SALIR  /  conserva esta expedicion", 5.0f),
			Button("ABANDONAR: perder botin pendiente (confirmacion siguiente)", 5.0f, Palette::Abandon),
			Text(Almacen, 13, Palette::Heading),
		};
		ExpectRows(Pending, Scale);
		GameMode()->bInBase = false;
		Run().Objectives[1].Family = EKVObjectiveFamily::Control;
		// Stage 4 lies past the three objectives, yet the row copied from Pending still says
		// "Objetivo 3 / 3": the shown number stops at the objective count instead of reading 5.
		Run().Stage = 4;
		Controller()->RebuildMenu();
		// The running page is the pending page with two rows reworded and one added, so the copy
		// also checks that the other rows stay the same.
		std::vector<FRowSpec> Running = Pending;
		Running[1] = Text("EXPEDICION EN CURSO: el robot no cambia durante la salida.", 16, Palette::Amber);
		Running[4] = Button("VOLVER AL COMBATE", 6.0f);
		// Inserted last, because it shifts the later rows by one and the replacements above use
		// the indices of Pending. The row is expected here because the middle objective has just
		// become Control.
		Running.insert(Running.begin() + 1, Button("CUENCA / releer contexto e indicios", 4.0f));
		ExpectRows(Running, Scale);
		// Back to the base with a default run and a closed menu, so the pass at the next text
		// scale starts from the same state as the first.
		GameMode()->bInBase = true;
		Run() = FKVRun();
		Controller()->CloseMenu();
	}
}

TEST_F(FKVMissionPagesTest, ContractViewNamesThePlannedFamiliesAndHazards)
{
	// One planned contract to look for and the text its hazards add after "frio". bControl matters
	// beyond the family names, as a Control objective also brings two more rows.
	struct FContractCase
	{
		const char* Name;
		bool bControl;
		int32 Hazards;
		const char* HazardText;
	};
	const FContractCase Cases[] = {
		{"ColdOnly", false, EKVHazard::Cold, ""},
		{"Mud", false, EKVHazard::Cold | EKVHazard::Mud, " + barro"},
		{"InterferenceWithControl", true, EKVHazard::Cold | EKVHazard::Interference, " + interferencia"},
	};
	for (const float Scale : {1.0f, 1.3f})
	{
		for (const FContractCase& Case : Cases)
		{
			SCOPED_TRACE(std::string(Case.Name) + " " + std::to_string(Scale));
			const int32 Seed = FindSeed(Case.bControl, Case.Hazards);
			ASSERT_NE(Seed, 0);
			// The expected family names come from the plan itself, in its order, so the test
			// checks that the page shows the plan and does not fix which families a seed gives.
			const FKVContractPlan Plan = PlanContract(Seed, 0);
			const TArray<FString>& Families = GetFamilyNames();
			Instance()->Preferences.TextScale = Scale;
			// The expected rows name the first choice of each cycle, and FindSeed planned with
			// priority 0. Another priority here could give the page a different plan from the one
			// compared.
			Instance()->PriorityObjectiveCycle = 0;
			Instance()->GuaranteedModCycle = 0;
			Instance()->TrialSceneCycle = 0;
			GameMode()->ContractSeed = Seed;
			// A default run has no id and is not active, so MISION shows the contract offer
			// without a report button.
			Run() = FKVRun();
			Controller()->OpenMenu(TEXT("MISION"));
			std::vector<FRowSpec> Expected = {
				Text("CUENCA DE LOS RELES", 18, Palette::Heading),
				Text("Bosque industrial frio. Rutas abiertas y cubiertas, rampas entre tres alturas. Tres objetivos "
					 "distintos, guardian y extraccion de 10 s.",
					13, Palette::Text),
				Text("CONTRATO " + std::to_string(Seed) + ": " + Families[Plan.Families[0]].ToUtf8() + " -> "
						+ Families[Plan.Families[1]].ToUtf8() + " -> " + Families[Plan.Families[2]].ToUtf8()
						+ " -> Guardian -> Extraccion",
					14, Palette::Amber),
				Text(std::string("Peligros: frio") + Case.HazardText
						+ ". Cinco arquetipos y guardian de Tierra. Afinidades suaves, sin elemento obligatorio.",
					13, Palette::Muted),
				FRowSpec{"SHorizontalBox",
					"Priorizar objetivo: Destruccion | Mod garantizado: " + GetModDesigns()[0].Name.ToUtf8(), 12,
					Palette::Text, 8.0f},
				Button("OTRO CONTRATO  /  sin coste", 4.0f),
				Text("El mod elegido se gana al primer objetivo y solo llega al arsenal al extraer. No modifica el "
					 "robot durante la expedicion.",
					12, Palette::Muted),
				Button("SALIR DE EXPEDICION", 6.0f, Palette::Deploy),
				Button("Ruta nueva: CLASICA / referencia", 4.0f),
				Button("Muestra tecnica: NO / presentacion de referencia", 4.0f),
				Text("Las dos rutas y las muestras son propuestas reversibles, pendientes de aceptacion humana. Solo "
					 "afectan expediciones nuevas.",
					12, Palette::Muted),
				Button("Escena fija: Alineacion / precision y penetracion", 6.0f),
				Button("CAMPO DE PRUEBA  /  escena repetible, sin recompensas", 6.0f),
				Text("Meta de ritmo: 20-25 min; debe comprobarse jugando, no es un temporizador de fracaso. El jefe no "
					 "exige una pieza especial.",
					12, Palette::Muted),
				Button("RECORRER LA BASE Y COMPROBAR ESCALA", 5.0f),
				Text(Almacen, 13, Palette::Heading),
				Button("GUARDAR Y SALIR", 8.0f),
			};
			if (Case.bControl)
			{
				// Index 3 is the hazard line, so both rows go between the contract line and the
				// hazards. The first is matched by prefix, as its text continues after the quoted
				// words.
				Expected.insert(Expected.begin() + 3,
					{Text("LA CUENCA DE LOS RELÉS\nAbre un paso seguro", 13, Palette::Text, true),
						Button("CUENCA / releer contexto e indicios", 4.0f)});
			}
			ExpectRows(Expected, Scale);
			// The option row: two equal fill slots, the second padded 8 left and right.
			const std::vector<FMenuRow> Rows = PageRows();
			// Slots are counted on the body itself, where the notice line is slot 0. The option
			// row is index 4 of the expected rows, hence slot 5, and the two Control rows push it
			// to 7.
			const TSharedPtr<SWidget> OptionRow =
				static_cast<SBoxPanel*>(BodyBox().Get())->GetSlotAt(Case.bControl ? 7 : 5)->Widget.ToSharedPtr();
			const std::vector<FMenuRow> Options = DumpRows(OptionRow);
			ASSERT_EQ(Options.size(), 2u);
			EXPECT_TRUE(Options[0].bFill && Options[1].bFill);
			EXPECT_EQ(Options[0].Padding, FMargin());
			EXPECT_EQ(Options[1].Padding, FMargin(8.0f, 0.0f));
			Controller()->CloseMenu();
		}
	}
}

TEST_F(FKVMissionPagesTest, ContractCyclesReturnToTheFirstChoiceAndNewSeedsStayIn30Bits)
{
	Controller()->OpenMenu(TEXT("MISION"));
	// Label is the fixed start of a button whose ending names the current choice. Clicks is the
	// length of the cycle, so that many clicks must bring Field back to 0.
	struct FCycleCase
	{
		const TCHAR* Label;
		int32 Clicks;
		int32 UKVGameInstance::*Field;
	};
	const FCycleCase Cycles[] = {
		{TEXT("Priorizar objetivo: "), 6, &UKVGameInstance::PriorityObjectiveCycle},
		{TEXT("Mod garantizado: "), 12, &UKVGameInstance::GuaranteedModCycle},
		{TEXT("Escena fija: "), 3, &UKVGameInstance::TrialSceneCycle},
	};
	for (const FCycleCase& Case : Cycles)
	{
		SCOPED_TRACE(FString(Case.Label).ToUtf8());
		const std::string First = GatherText(FindButtonByLabel(Root(), Case.Label)).ToUtf8();
		std::vector<std::string> Seen;
		for (int32 Click = 0; Click < Case.Clicks; ++Click)
		{
			// Before click number n, counted from 0, the field holds n, so each click moves
			// exactly one choice on. For the fixed scene that is 0, 1, 2 and then 0 again.
			EXPECT_EQ(Instance()->*Case.Field, Click);
			ASSERT_TRUE(ClickButton(Case.Label));
			// The button is looked up again after the click, because the label to compare belongs
			// to the page as it stands now.
			Seen.push_back(GatherText(FindButtonByLabel(Root(), Case.Label)).ToUtf8());
		}
		EXPECT_EQ(Instance()->*Case.Field, 0);
		EXPECT_EQ(Seen.back(), First);
		// Leaves out the last entry, which is the wrapped one and equals First. Adding 1 on the
		// left avoids subtracting from an unsigned size.
		for (size_t Index = 0; Index + 1 < Seen.size(); ++Index)
		{
			EXPECT_NE(Seen[Index], First) << "every other choice differs from the first";
		}
	}

	// The expected seed is the low 30 bits of the counter plus 1. That gives 1 to 2^30, which fits
	// an int32 and never hits 0, the value for no seed yet. A counter of 2^30 has its low bits
	// clear and gives 1; all bits set gives 2^30.
	struct FSeedCase
	{
		uint64 CounterNanoseconds;
		int32 ExpectedSeed;
	};
	const FSeedCase Seeds[] = {
		{0ull, 1},
		{(1ull << 30) - 1ull, 1 << 30},
		{1ull << 30, 1},
		{~0ull, 1 << 30},
	};
	for (const FSeedCase& Case : Seeds)
	{
		SCOPED_TRACE(Case.CounterNanoseconds);
		Clock.SetMonotonicNanoseconds(Case.CounterNanoseconds);
		// Calls the click handler directly. The contract line is read right after it with no
		// rebuild by the test, so the handler has to refresh the page itself.
		Controller()->OnNewContractClicked();
		EXPECT_EQ(GameMode()->ContractSeed, Case.ExpectedSeed);
		// The colon ends the number in the prefix; without it "CONTRATO 1" would also accept
		// 1073741824.
		EXPECT_EQ(GatherText(FindTextBlockStartingWith(Root(), TEXT("CONTRATO ")))
					  .ToUtf8()
					  .rfind("CONTRATO " + std::to_string(Case.ExpectedSeed) + ":", 0),
			0u);
	}
	// The first draw happens when the contract view is built with no seed, and then stays.
	GameMode()->ContractSeed = 0;
	// 41 + 1 = 42 is the expected draw.
	Clock.SetMonotonicNanoseconds(41ull);
	Controller()->RebuildMenu();
	EXPECT_EQ(GameMode()->ContractSeed, 42);
	// A second draw would now give 100, so finding 42 after reopening shows that the seed was
	// kept.
	Clock.SetMonotonicNanoseconds(99ull);
	Controller()->CloseMenu();
	Controller()->OpenMenu(TEXT("MISION"));
	EXPECT_EQ(GameMode()->ContractSeed, 42);
}

TEST_F(FKVMissionPagesTest, PreferenceButtonsShowTheStoredValueWhenTheSaveFails)
{
	Controller()->OpenMenu(TEXT("MISION"));
	// Found by the fixed part of the label. The first click moves the variant from its starting
	// value to 1, and this save succeeds, which makes 1 the stored value the later checks fall
	// back to.
	ASSERT_TRUE(ClickButton(TEXT("Ruta nueva: ")));
	EXPECT_EQ(Instance()->Preferences.RouteVariant, 1);
	EXPECT_TRUE(FindButtonByLabel(Root(), TEXT("Ruta nueva: EXPERIMENTAL 1 / pasarela cubierta")));
	ASSERT_TRUE(ClickButton(TEXT("Muestra tecnica: NO")));
	EXPECT_TRUE(Instance()->Preferences.TechnicalSamples);
	EXPECT_TRUE(FindButtonByLabel(Root(), TEXT("Muestra tecnica: SI / propuesta visual y sonora")));

	// A directory where the staged preferences file goes: every preference save fails.
	std::error_code Error;
	// A directory of that name cannot be opened as a file for writing, so the save fails at its
	// first step. It is made after the two good clicks so that their values are already stored.
	std::filesystem::create_directories(
		std::filesystem::path(Instance()->SaveDir.ToUtf8()) / "preferences.json.writing", Error);
	ASSERT_FALSE(Error);
	ASSERT_TRUE(ClickButton(TEXT("Ruta nueva: ")));
	// The click would have moved to another variant; still seeing 1 in both the preference and the
	// label shows that the change was undone and the page follows it.
	EXPECT_EQ(Instance()->Preferences.RouteVariant, 1);
	EXPECT_TRUE(FindButtonByLabel(Root(), TEXT("Ruta nueva: EXPERIMENTAL 1 / pasarela cubierta")));
	EXPECT_FALSE(Instance()->Notice.IsEmpty()) << "the save's own notice tells why";
	ASSERT_TRUE(ClickButton(TEXT("Muestra tecnica: SI")));
	EXPECT_TRUE(Instance()->Preferences.TechnicalSamples);
	EXPECT_TRUE(FindButtonByLabel(Root(), TEXT("Muestra tecnica: SI / propuesta visual y sonora")));
}

TEST_F(FKVMissionPagesTest, QuitButtonsQuitAfterAGoodSaveAndShowAFirstFailureInstead)
{
	struct FQuitCase
	{
		const char* Name;
		const TCHAR* Button;
		bool bActiveRun;
	};
	const FQuitCase Cases[] = {
		{"SaveAndQuit", TEXT("GUARDAR Y SALIR"), false},
		{"SuspendAndQuit", TEXT("SUSPENDER Y SALIR"), true},
	};
	// Each button runs twice, first with a working save and then with a failing one, and each pass
	// gets a freshly started game because the one before ended with an exit request.
	for (const FQuitCase& Case : Cases)
	{
		for (const bool bFault : {false, true})
		{
			SCOPED_TRACE(std::string(Case.Name) + (bFault ? " with a fault" : ""));
			StopGame();
			std::error_code Ignored;
			// The failing pass leaves its blocking directory behind, and the next button's good
			// save would trip over it. It is removed while no game is running; on a pass where it
			// does not exist, remove_all simply removes nothing.
			std::filesystem::remove_all(std::filesystem::path(Folder.NativePath()) / "Player" / "current.kvs.writing",
				Ignored);
			StartGame();
			ASSERT_FALSE(Instance()->bSaveBlocked);
			if (Case.bActiveRun)
			{
				// A run the store accepts, on the profile's own build.
				KVActiveRunFixture::FillRun(Run());
				Run().Loadout = Instance()->Profile->Loadout;
			}
			Controller()->OpenMenu(TEXT("MISION"));
			if (bFault)
			{
				std::error_code Error;
				// Made after the start and after the menu is open, so the game comes up unblocked
				// and the save behind the quit button is the one that fails.
				std::filesystem::create_directories(
					std::filesystem::path(Instance()->SaveDir.ToUtf8()) / "current.kvs.writing", Error);
				ASSERT_FALSE(Error);
			}
			// Holding the button in a shared pointer keeps it alive through its own click, even if
			// the click rebuilds the menu and drops the tree it belongs to.
			const TSharedPtr<SButton> Quit = FindButtonByLabel(Root(), Case.Button);
			ASSERT_TRUE(Quit);
			Quit->SimulateClick();
			if (!bFault)
			{
				EXPECT_TRUE(Engine->IsExitRequested()) << "a good save quits: " << Instance()->SaveError.ToUtf8();
				continue;
			}
			EXPECT_FALSE(Engine->IsExitRequested()) << "a first failure does not quit";
			ASSERT_TRUE(Instance()->bSaveBlocked);
			// Takes the whole body and not PageRows, which drops the first row: here the first row
			// is the alarm under test.
			const std::vector<FMenuRow> Body = DumpRows(BodyBox());
			EXPECT_EQ(Body[0].Text, Instance()->SaveError.ToUtf8() + "\nRuta: " + Instance()->SaveDir.ToUtf8());
			EXPECT_TRUE(SameColour(Body[0].Colour, Palette::Alarm));
			// Looked up anew because the page now shows the alarm, while Quit still points to the
			// button found before the failure.
			FindButtonByLabel(Root(), Case.Button)->SimulateClick();
			EXPECT_TRUE(Engine->IsExitRequested()) << "with saving blocked the button is the way out";
		}
	}
}

TEST_F(FKVMissionPagesTest, InformeShowsTheDepositOnlyForAnExtractionThatSaved)
{
	struct FReportCase
	{
		const char* Name;
		const TCHAR* Resolution;
		bool bActive;
		bool bLab;
		bool bBlocked;
		bool bDeposit;
	};
	// The deposit line needs an EXTRACTED resolution, in upper or lower case, and saving that is
	// not blocked. The last case differs from the first in the blocked flag alone.
	const FReportCase Cases[] = {
		{"Extracted", TEXT("EXTRACTED"), false, false, false, true},
		{"ExtractedAnyCase", TEXT("extracted"), false, false, false, true},
		{"Failed", TEXT("FAILED"), false, false, false, false},
		{"Abandoned", TEXT("ABANDONED"), false, false, false, false},
		{"Training", TEXT("TRAINING"), false, true, false, false},
		{"Blocked", TEXT("EXTRACTED"), false, false, true, false},
	};
	for (const FReportCase& Case : Cases)
	{
		SCOPED_TRACE(Case.Name);
		// Builds a fresh run, then overrides its active flag and resolution below, so seed 4242
		// and the loot are the same in each case.
		MakeActiveRun(Case.bLab);
		Run().Active = Case.bActive;
		Run().Resolution = Case.Resolution;
		// The report prints the stage as it is, "objetivo 2/3", whereas MISION adds one and shows
		// the same stage as objective 3.
		Run().Stage = 2;
		Run().BossDead = true;
		Instance()->bSaveBlocked = Case.bBlocked;
		Controller()->OpenMenu(TEXT("INFORME"));
		const std::vector<FMenuRow> Rows = PageRows();
		const size_t Offset = Case.bBlocked ? 1 : 0; // the alarm row comes first
		// Four rows are there even without a deposit, since the way back follows the three report
		// lines. This lets the check below read index 3 in each case.
		ASSERT_GE(Rows.size(), 4u + Offset) << DescribeRows(Rows);
		EXPECT_EQ(Rows[Offset + 0].Text, "INFORME DE EXPEDICIÓN");
		// Compared with the instance's own summary, so this proves that the page shows that text,
		// not what the text says.
		EXPECT_EQ(Rows[Offset + 1].Text, Instance()->GetExpeditionSummaryText().ToUtf8());
		EXPECT_EQ(Rows[Offset + 2].Text, "Semilla 4242 | objetivo 2/3 | Coloso vencido");
		const bool bHasDeposit = Rows[Offset + 3].Text.rfind("DEPÓSITO CONFIRMADO: ", 0) == 0;
		EXPECT_EQ(bHasDeposit, Case.bDeposit);
		if (bHasDeposit)
		{
			EXPECT_EQ(Rows[Offset + 3].Text,
				"DEPÓSITO CONFIRMADO: Aleacion 1  |  Electronicos 0  |  Actuadores 2  "
				"|  Compuesto 0  |  Nucleos 0  |  Marcas 0");
		}
		EXPECT_EQ(Rows.back().Text, "VOLVER A MISIÓN");
		// The flag belongs to the instance, not to the run that MakeActiveRun replaces, so it has
		// to be cleared by hand before the next case.
		Instance()->bSaveBlocked = false;
		Controller()->CloseMenu();
	}
	// A profile that never ran: heading, summary and the way back only; no report button on MISION.
	Run() = FKVRun();
	Controller()->OpenMenu(TEXT("INFORME"));
	EXPECT_EQ(PageRows().size(), 3u);
	Controller()->OpenMenu(TEXT("MISION"));
	EXPECT_FALSE(FindButtonByLabel(Root(), TEXT("INFORME /")));
}

TEST_F(FKVMissionPagesTest, ObjetivoAndAbandonarRows)
{
	for (const float Scale : {1.0f, 1.3f})
	{
		SCOPED_TRACE(Scale);
		Instance()->Preferences.TextScale = Scale;
		GameMode()->bInBase = true;
		Controller()->OpenMenu(TEXT("OBJETIVO"));
		ExpectRows(
			{Text("Retoma una expedicion para consultar su objetivo.", 18, Palette::Heading), Button("VOLVER", 8.0f)},
			Scale);

		MakeActiveRun(true);
		Run().PreviewDesign = 30;
		Run().ShotsFired = 12;
		Run().HeatLocks = 1;
		Run().MeleeKills = 2;
		// 37.25 is exact in binary and sits halfway between two one-decimal values; the expected
		// text rounds it to the even digit, 37.2, not 37.3.
		Run().DamageTaken = 37.25f;
		GameMode()->bInBase = false;
		Controller()->RebuildMenu();
		// Both texts are asked from the game mode, so the rows are checked against whatever it
		// says for this run and position.
		const std::string Instruction = GameMode()->GetObjectiveInstruction().ToUtf8();
		const std::string Height = GameMode()->GetHeightReadout().ToUtf8();
		const std::vector<FRowSpec> Outside = {
			Text(Instruction, 18, Palette::Heading),
			Text("DESTINO: " + Height + " / cuadro grande del mapa", 15, Palette::Amber),
			Text("Al cambiar de etapa, rele, oleada, carga o senales, el detalle aparece ocho segundos. ESC permite "
				 "consultarlo con la accion pausada.",
				13, Palette::Muted),
			Text("ENSAYO SIN RECOMPENSAS | 90.0 s | descargas 12 | bloqueos 1 | remates 2 | dano 37.2", 14,
				Palette::Text),
			Text("PRESTAMO: " + GetPieceDesigns()[30].Name.ToUtf8(), 14, Palette::Amber),
			Button("VOLVER", 8.0f),
		};
		ExpectRows(Outside, Scale);
		// Turning the training flag off must remove two rows, the training figures and the loan.
		// PreviewDesign is still 30, so the loan row depends on training as well as on a loaned
		// design.
		Run().Lab = false;
		Controller()->RebuildMenu();
		// The instruction is asked for again rather than reused, as the run has changed since
		// Outside was filled.
		ExpectRows({Text(GameMode()->GetObjectiveInstruction().ToUtf8(), 18, Palette::Heading), Outside[1], Outside[2],
					   Outside[5]},
			Scale);

		Controller()->OpenMenu(TEXT("ABANDONAR"));
		ExpectRows({Text("Perderas recursos y mods de esta expedicion, no tus piezas, mods permanentes ni almacen.", 17,
						Palette::Amber),
					   Button("CONFIRMAR ABANDONO", 0.0f, Palette::ConfirmLoss), Button("CANCELAR", 8.0f)},
			Scale);
		GameMode()->bInBase = true;
		Run() = FKVRun();
		Controller()->CloseMenu();
	}
}

TEST_F(FKVMissionPagesTest, WrappedNotesAt130PercentWithRealMetrics)
{
	Instance()->Preferences.TextScale = 1.3f;
	Controller()->OpenMenu(TEXT("HERENCIA"));
	// Cached geometry and laid-out lines come from a layout pass, so a frame has to run between
	// opening the page and measuring it.
	RunFrames(1);
	const TSharedPtr<STextBlock> Hypothesis = FindTextBlockStartingWith(Root(), TEXT("HIPÓTESIS DE ADAPTACIÓN"));
	ASSERT_TRUE(Hypothesis);
	EXPECT_GT(Hypothesis->GetCachedGeometry().GetLocalSize().Y, 35.0) << "wraps to more than one line";
	EXPECT_GT(Hypothesis->GetLaidOutLines().Num(), 1);

	MakeActiveRun(false, true);
	GameMode()->bInBase = false;
	Controller()->OpenMenu(TEXT("CUENCA"));
	RunFrames(1);
	bool bSafePassage = false;
	TSharedPtr<STextBlock> LastService;
	// Looks at each text block of the page: one flag for the control notice, and the last block
	// that starts with the service heading, as a later match overwrites an earlier one.
	WalkTextBlocks(Root(),
		[&](const TSharedPtr<STextBlock>& Block)
		{
			const FString Text = Block->GetText().ToString();
			bSafePassage = bSafePassage || Text.Contains(TEXT("Abre un paso seguro"));
			if (Text.StartsWith(TEXT("PASO DE SERVICIO"), ESearchCase::CaseSensitive))
			{
				LastService = Block;
			}
		});
	EXPECT_TRUE(bSafePassage);
	EXPECT_TRUE(FindButtonByLabel(Root(), TEXT("HERENCIA /")));
	// This text belongs to HERENCIA, opened just before, so its absence shows that the old page is
	// gone.
	EXPECT_FALSE(FindTextBlockStartingWith(Root(), TEXT("HIPÓTESIS DE ADAPTACIÓN")));
	ASSERT_TRUE(LastService);
	const FVector2D RootSize = Root()->GetCachedGeometry().GetLocalSize();
	// One unit of slack over 1280 by 720 for rounding; long notes must wrap and not widen the
	// page.
	EXPECT_LE(RootSize.X, 1281.0);
	EXPECT_LE(RootSize.Y, 721.0);
	EXPECT_GT(LastService->GetCachedGeometry().GetLocalSize().Y, 20.0);
	// The note has to leave at least 72 units of the root's width free, which is 1208 at most when
	// the root is 1280 wide.
	EXPECT_LE(LastService->GetCachedGeometry().GetLocalSize().X, RootSize.X - 72.0);
}

TEST_F(FKVMissionPagesTest, HeadlessWalkOverThePageMoves)
{
	MakeActiveRun(false, true);
	// A finished extraction: the run keeps its id, which keeps the report button, while MISION
	// goes back to offering a contract.
	Run().Active = false;
	Run().Resolution = TEXT("EXTRACTED");
	Controller()->OpenMenu(TEXT("MISION"));
	RunFrames(1);
	struct FStep
	{
		const TCHAR* Button;
		const TCHAR* Page;
	};
	// MISION -> CUENCA needs Control in the offer; the report's button is there because the run has an id.
	GameMode()->ContractSeed = FindSeed(true, EKVHazard::Cold | EKVHazard::Interference);
	Controller()->RebuildMenu();
	RunFrames(1);
	// Each step starts on the page the step before it opened, so the order matters. VOLVER A
	// MISIÓN appears twice because both CUENCA and INFORME lead back with it.
	const FStep Steps[] = {
		{TEXT("CUENCA / releer"), TEXT("CUENCA")},
		{TEXT("HERENCIA /"), TEXT("HERENCIA")},
		{TEXT("VOLVER A CUENCA"), TEXT("CUENCA")},
		{TEXT("VOLVER A MISIÓN"), TEXT("MISION")},
		{TEXT("INFORME /"), TEXT("INFORME")},
		{TEXT("VOLVER A MISIÓN"), TEXT("MISION")},
	};
	for (const FStep& Step : Steps)
	{
		SCOPED_TRACE(FString(Step.Button).ToUtf8());
		// A weak pointer does not keep the old tree alive, so a Pin that fails after the click
		// proves that nothing else holds it either.
		const TWeakPtr<SWidget> OldTree = Controller()->MenuWidget;
		ASSERT_TRUE(ClickButton(Step.Button));
		EXPECT_EQ(Instance()->MenuPage, FString(Step.Page));
		EXPECT_FALSE(OldTree.Pin()) << "the click dropped the tree it sat in";
		EXPECT_TRUE(Controller()->IsPaused());
	}

	// ABANDONAR -> CANCELAR changes nothing.
	MakeActiveRun(false);
	Controller()->RebuildMenu();
	RunFrames(1);
	// A copy on purpose: Run() returns a reference, and comparing the live run with itself would
	// show nothing.
	const FKVRun Before = Run();
	ASSERT_TRUE(ClickButton(TEXT("ABANDONAR:")));
	EXPECT_EQ(Instance()->MenuPage, FString(TEXT("ABANDONAR")));
	ASSERT_TRUE(ClickButton(TEXT("CANCELAR")));
	EXPECT_EQ(Instance()->MenuPage, FString(TEXT("MISION")));
	EXPECT_TRUE(Run().Active);
	EXPECT_EQ(Run().Id, Before.Id);

	// The way back to play from a run in progress.
	GameMode()->bInBase = false;
	Controller()->RebuildMenu();
	RunFrames(1);
	ASSERT_TRUE(ClickButton(TEXT("VOLVER AL COMBATE")));
	EXPECT_FALSE(Controller()->bMenuOpen);
	EXPECT_FALSE(Controller()->IsPaused());
}

// The contract line and the hazard line a run would be offered with, written from what the run holds.
std::string ContractLineOf(const FKVRun& Run)
{
	// Writes "CONTRATO 1: A -> B -> C -> Guardian -> Extraccion" for seed 1 and objectives A, B
	// and C. It reads the deployed run and not the plan, so the comparison joins what was offered
	// with what was built.
	std::string Line = "CONTRATO " + std::to_string(Run.Seed) + ":";
	for (const FKVObjective& Objective : Run.Objectives)
	{
		Line += " " + GetFamilyNames()[Objective.Family].ToUtf8() + " ->";
	}
	return Line + " Guardian -> Extraccion";
}

std::string HazardLineOf(const FKVRun& Run)
{
	// Cold is written without looking at its bit. Mud comes before interference, in the same order
	// as on the page; swapping them would break the comparison for a run with both.
	std::string Line = "Peligros: frio";
	if ((Run.Hazards & EKVHazard::Mud) != 0)
	{
		Line += " + barro";
	}
	if ((Run.Hazards & EKVHazard::Interference) != 0)
	{
		Line += " + interferencia";
	}
	return Line + ". Cinco arquetipos y guardian de Tierra. Afinidades suaves, sin elemento obligatorio.";
}

TEST_F(FKVMissionPagesTest, ContractPreviewNamesWhatDeploymentWritesIntoTheRun)
{
	const int32 Seeds[] = {1, 73129, 1 << 30};
	std::set<std::string> Hazards;
	for (const int32 Seed : Seeds)
	{
		// The six priority choices with three seeds make 18 deployments, each compared with the
		// offer shown just before it.
		for (int32 Priority = 0; Priority < 6; ++Priority)
		{
			SCOPED_TRACE("seed " + std::to_string(Seed) + " priority " + std::to_string(Priority));
			// Each pass needs a game in the base with no active run. The abandon at the end of the
			// pass before restores this, and stopping here keeps one failed pass from confusing
			// the rest.
			ASSERT_TRUE(GameMode()->bInBase);
			ASSERT_FALSE(Run().Active);
			GameMode()->ContractSeed = Seed;
			Instance()->PriorityObjectiveCycle = Priority;
			Controller()->OpenMenu(TEXT("MISION"));
			const TSharedPtr<STextBlock> Contract = FindTextBlockStartingWith(Root(), TEXT("CONTRATO "));
			const TSharedPtr<STextBlock> Danger = FindTextBlockStartingWith(Root(), TEXT("Peligros: "));
			ASSERT_TRUE(Contract && Danger);
			// The texts are copied out before deploying, because the page that holds them belongs
			// to the offer.
			const std::string Offered = Contract->GetText().ToString().ToUtf8();
			const std::string OfferedHazards = Danger->GetText().ToString().ToUtf8();
			const bool bOfferedCuenca = FindButtonByLabel(Root(), TEXT("CUENCA / releer")) != nullptr;

			ASSERT_TRUE(GameMode()->StartExpedition(false, -1)) << Instance()->Notice.ToUtf8();
			ASSERT_TRUE(Run().Active);
			EXPECT_EQ(Run().Seed, Seed);
			ASSERT_EQ(Run().Objectives.Num(), 3);
			EXPECT_EQ(Offered, ContractLineOf(Run()));
			EXPECT_EQ(OfferedHazards, HazardLineOf(Run()));
			const bool bControl = Run().Objectives.ContainsByPredicate(
				[](const FKVObjective& Each) { return Each.Family == EKVObjectiveFamily::Control; });
			EXPECT_EQ(bOfferedCuenca, bControl);
			Hazards.insert(HazardLineOf(Run()));

			GameMode()->AbandonExpedition();
			RunFrames(1);
		}
	}
	// If each deployment had the same hazards, the hazard line could be a constant and still pass.
	EXPECT_GE(Hazards.size(), 2u) << "the seeds cover more than one hazard set";
}

TEST_F(FKVMissionPagesTest, DeployingFromTheMenuAndTheAbandonWalkWithScriptedInput)
{
	// The deferred start opened MISION in the base; the offer is seed 73129.
	ASSERT_TRUE(Controller()->bMenuOpen);
	ASSERT_TRUE(GameMode()->bInBase);
	GameMode()->ContractSeed = 73129;
	Controller()->RebuildMenu();
	RunFrames(1);
	// Taken before the click; the number has to grow when the profile is saved, which is how the
	// test sees that the deployment was stored.
	const int64 Sequence = Instance()->Profile->Sequence;
	ASSERT_TRUE(ClickButton(TEXT("SALIR DE EXPEDICION")));
	EXPECT_FALSE(Controller()->bMenuOpen);
	EXPECT_FALSE(Controller()->IsPaused());
	EXPECT_FALSE(Controller()->bShowMouseCursor);
	EXPECT_EQ(Controller()->GetInputMode().Mode, EInputMode::GameOnly);
	ASSERT_TRUE(Run().Active) << Instance()->Notice.ToUtf8();
	EXPECT_FALSE(Run().Lab);
	EXPECT_EQ(Run().Seed, 73129);
	EXPECT_FALSE(GameMode()->bInBase) << "the expedition level is built";
	EXPECT_GT(Instance()->Profile->Sequence, Sequence) << "the deployment was saved";
	// Copied now, as the run's id is needed after the run has ended.
	const FGuid RunId = Run().Id;
	RunFrames(5);

	// Escape shows the running state; VOLVER AL COMBATE closes it.
	TapKey(EKeys::Escape);
	ASSERT_TRUE(Controller()->bMenuOpen);
	EXPECT_TRUE(Controller()->IsPaused());
	EXPECT_EQ(Instance()->MenuPage, FString(TEXT("MISION")));
	ASSERT_TRUE(ClickButton(TEXT("VOLVER AL COMBATE")));
	EXPECT_FALSE(Controller()->bMenuOpen);
	EXPECT_FALSE(Controller()->IsPaused());
	EXPECT_TRUE(Run().Active);

	// ABANDONAR -> CANCELAR changes nothing.
	TapKey(EKeys::Escape);
	ASSERT_TRUE(Controller()->bMenuOpen);
	const int64 Before = Instance()->Profile->Sequence;
	ASSERT_TRUE(ClickButton(TEXT("ABANDONAR:")));
	EXPECT_EQ(Instance()->MenuPage, FString(TEXT("ABANDONAR")));
	EXPECT_TRUE(Controller()->IsPaused());
	ASSERT_TRUE(ClickButton(TEXT("CANCELAR")));
	EXPECT_EQ(Instance()->MenuPage, FString(TEXT("MISION")));
	EXPECT_TRUE(Run().Active);
	EXPECT_EQ(Run().Id, RunId);
	EXPECT_FALSE(GameMode()->bInBase);
	// An unchanged number shows that going to ABANDONAR and back wrote no save.
	EXPECT_EQ(Instance()->Profile->Sequence, Before);

	// ABANDONAR -> CONFIRMAR ABANDONO ends the run and reopens MISION in the base.
	ASSERT_TRUE(ClickButton(TEXT("ABANDONAR:")));
	ASSERT_TRUE(ClickButton(TEXT("CONFIRMAR ABANDONO")));
	EXPECT_FALSE(Run().Active);
	EXPECT_EQ(Run().Resolution, FString(TEXT("ABANDONED")));
	// An abandoned run counts as resolved too, so its id must be in the profile's list.
	EXPECT_TRUE(Instance()->Profile->ResolvedRuns.Contains(RunId));
	EXPECT_TRUE(GameMode()->bInBase);
	EXPECT_TRUE(Controller()->bMenuOpen);
	EXPECT_TRUE(Controller()->IsPaused());
	EXPECT_EQ(Instance()->MenuPage, FString(TEXT("MISION")));
	RunFrames(1);
	EXPECT_TRUE(FindButtonByLabel(Root(), TEXT("SALIR DE EXPEDICION"))) << "the contract view again";

	// CAMPO DE PRUEBA deploys the training scene of the cycle.
	Instance()->TrialSceneCycle = 2;
	// The cycle was set behind the page's back, so the page is rebuilt to match. 2 is the last of
	// the three scenes.
	Controller()->RebuildMenu();
	RunFrames(1);
	ASSERT_TRUE(ClickButton(TEXT("CAMPO DE PRUEBA")));
	EXPECT_FALSE(Controller()->bMenuOpen) << Instance()->Notice.ToUtf8();
	ASSERT_TRUE(Run().Active);
	EXPECT_TRUE(Run().Lab);
	EXPECT_EQ(Run().TrialScene, 2);
	// Training takes its seed from the scene number and ignores the contract seed 73129 set above.
	EXPECT_EQ(Run().Seed, AKVGameMode::TrainingSeedBase + 2);
}

TEST_F(FKVMissionPagesTest, RefusedDeploymentRebuildsWithItsNoticeAndKeepsTheMenu)
{
	// Two slots naming one piece: the deployment check refuses.
	FKVLoadout& Loadout = Instance()->Profile->Loadout;
	Loadout.Slots[20].PieceId = Loadout.Slots[19].PieceId;
	Controller()->OpenMenu(TEXT("MISION"));
	RunFrames(1);
	const int64 Sequence = Instance()->Profile->Sequence;
	// Both ways of deploying must be refused alike, so each goes through the same checks.
	for (const TCHAR* Label : {TEXT("SALIR DE EXPEDICION"), TEXT("CAMPO DE PRUEBA")})
	{
		SCOPED_TRACE(FString(Label).ToUtf8());
		// Cleared for each label, or the second click could pass on the notice left by the first.
		Instance()->Notice.Empty();
		const int32 Rebuilds = Controller()->GetRebuildCount();
		ASSERT_TRUE(ClickButton(Label));
		EXPECT_EQ(Instance()->Notice, FString(TEXT("Una pieza no pertenece al arsenal o esta duplicada.")));
		// Exactly one more: none would leave the notice unseen, and two would mean that the page
		// was built twice for one click.
		EXPECT_EQ(Controller()->GetRebuildCount(), Rebuilds + 1);
		EXPECT_TRUE(Controller()->bMenuOpen);
		EXPECT_TRUE(Controller()->IsPaused());
		EXPECT_FALSE(Run().Active);
		EXPECT_TRUE(GameMode()->bInBase);
		// A refusal must not save, so the number taken before the loop still holds after both
		// clicks.
		EXPECT_EQ(Instance()->Profile->Sequence, Sequence);
		RunFrames(1);
	}
}
} // namespace
