/*
 * Holds the arsenal operations of a game instance to tables of rows. A row arranges the profile,
 * calls one operation and states the wanted result, message, logged event and changed fields; the
 * tests pass it to RunCase of the shared fixture. The queries come first and are called directly.
 * One pattern runs through the tables: an operation that returns false leaves the profile as it
 * was arranged, and an active run or blocked saving makes an operation refuse before it reports
 * any more detailed reason.
 */
#include "Korvanthel/Persistence/KVGameInstance.h"

#include "Korvanthel/Data/KVCatalogue.h"

#include "Game/Support/KVArsenalTestSupport.h"

#include <gtest/gtest.h>

#include <limits>
#include <string>
#include <vector>

// The arsenal operations of the game instance, one table per operation on the starting inventory with readable
// ids: pieces 0..24 of designs 0..24 equipped in their slots, piece 25 of design 25 and piece 26 of design 28
// spare; mod copies 0, 1, 2 of kinds 0, 5 and 8, none mounted; no resources.

namespace
{
using namespace KVArsenalTestSupport;

constexpr int32 HandLeft = 19;
constexpr int32 HandRight = 20;
constexpr int32 HandModKind = 5; // "Ciclo contenido": slots 19 and 20
constexpr int32 SoleModKind = 0; // "Apoyo de avance": slots 0 and 1
constexpr int32 Int32Max = std::numeric_limits<int32>::max();

// Texts written out from the rules, not taken from the code.
constexpr const char* EquippedText = "Pieza seleccionada. Mods e inventario conservados.";
constexpr const char* NotOwnedText = "Pieza no poseida o incompatible: configuracion sin cambios.";
constexpr const char* NoCandidateText = "Fabrica o desbloquea otra pieza de esta posicion.";
constexpr const char* AppliedText = "Cantidad aplicada. Consulta el cambio global, no solo el porcentaje local.";
constexpr const char* CapWarningText =
	"AVISO: estas copias no aportan mejora adicional por los topes; los sacrificios siguen sumando.";
constexpr const char* LimitFiveText = "Maximo 5 mods por pieza; no se cambio ninguna asignacion.";
constexpr const char* IncompatibleText = "Mod incompatible con esta parte.";
constexpr const char* SpacesText = "Cinco espacios por pieza, sin coste de capacidad adicional.";
constexpr const char* NotEnoughText = "No hay suficientes copias libres; no se cambio ninguna asignacion.";
constexpr const char* MirroredText = "Mods copiados al lado contrario con copias distintas; las piezas no cambian.";
constexpr const char* NoOppositeText = "Esta parte no tiene lado contrario.";
constexpr const char* MirrorIncompatibleText = "Copia incompatible: no se cambio ningun lado.";
constexpr const char* MirrorMissingText = "Faltan copias fisicas para el lado contrario; operacion rechazada integra.";
constexpr const char* ClearedText = "Configuracion sin mods: piezas e inventario conservados.";
constexpr const char* NoFreeCopyText = "No hay una copia libre; los mods equipados estan protegidos.";
constexpr const char* ProtectedText = "La pieza equipada esta protegida.";
constexpr const char* RunPendingText = "Retoma o abandona la expedicion pendiente.";
constexpr const char* DeployNotOwnedText = "Una pieza no pertenece al arsenal o esta duplicada.";

// Two overloads of one name: this one reaches into the live profile for arranging a row, the other
// into the expected fields for stating the outcome. Both return references, so assigning to the
// result edits the slot itself. The slot number must be a valid index.
FKVSlot& SlotOf(UKVGameInstance& Game, int32 Slot)
{
	return Game.Profile->Loadout.Slots[Slot];
}

FKVSlot& SlotOf(FProfileFields& Fields, int32 Slot)
{
	return Fields.Loadout.Slots[Slot];
}

void StartExpedition(UKVGameInstance& Game)
{
	Game.Profile->Run.Id = FGuid(1u, 2u, 3u, 4u);
	Game.Profile->Run.Active = true;
}

// Sets the text along with the flag because deploy validation hands SaveError back as its message
// when saving is blocked. The flag sits on the instance, not on the profile, so replacing the
// profile does not lift it.
void BlockSaving(UKVGameInstance& Game)
{
	Game.bSaveBlocked = true;
	Game.SaveError = TEXT("No se pudo publicar el guardado.");
}

// ---------------------------------------------------------------------------------------------------------------
// Queries

using FKVArsenalQueries = FArsenalTest;

TEST_F(FKVArsenalQueries, ProfileIsModifiableOnlyWithAProfileNoActiveRunAndSavingAllowed)
{
	EXPECT_TRUE(Game->CanModifyProfile());
	StartExpedition(*Game);
	EXPECT_FALSE(Game->CanModifyProfile());
	// The run is ended before saving is blocked, so that the next check can fail for one reason
	// only.
	Game->Profile->Run.Active = false;
	BlockSaving(*Game);
	EXPECT_FALSE(Game->CanModifyProfile());
	UKVGameInstance* const Empty = NewStore(Folder.NativePath() + "/empty");
	EXPECT_FALSE(Empty->CanModifyProfile());
}

TEST_F(FKVArsenalQueries, ProfileClockIsUtcPlusOffsetNeverBelowTheHighestSavedClock)
{
	UKVProfile& Profile = *Game->Profile;
	// Zeroed so that the saved maximum cannot hide the plain clock reading that is checked first.
	Profile.MaxObservedUtc = 0.0;
	EXPECT_DOUBLE_EQ(Game->GetProfileClock(), FixedUtcSeconds);
	Profile.QaClockOffset = 300.0;
	EXPECT_DOUBLE_EQ(Game->GetProfileClock(), FixedUtcSeconds + 300.0);
	EXPECT_EQ(Profile.MaxObservedUtc, 0.0) << "reading the clock does not move MaxObservedUtc";

	// A save with the offset records the clock it saw; taking the offset back cannot move the clock back.
	ASSERT_TRUE(Game->SaveProfile(true));
	EXPECT_DOUBLE_EQ(Profile.MaxObservedUtc, FixedUtcSeconds + 300.0);
	Profile.QaClockOffset = 0.0;
	EXPECT_DOUBLE_EQ(Game->GetProfileClock(), FixedUtcSeconds + 300.0);
	// 500000 ms are 500 s. That passes the recorded 300 s, so the running clock leads again and
	// the saved maximum no longer matters.
	Clock.AdvanceMilliseconds(500000);
	EXPECT_DOUBLE_EQ(Game->GetProfileClock(), FixedUtcSeconds + 500.0);

	UKVGameInstance* const Empty = NewStore(Folder.NativePath() + "/empty");
	EXPECT_DOUBLE_EQ(Empty->GetProfileClock(), FixedUtcSeconds + 500.0) << "UTC now without a profile";
}

TEST_F(FKVArsenalQueries, FreeCopiesLeaveOutTheMountedOnesOnlyWhenAsked)
{
	// One starting copy of kind 5 and two added ones make three. Mounting one leaves two when
	// mounted copies are left out. The return value is the index of the first added copy.
	const int32 First = AddCopies(*Game->Profile, HandModKind, 2);
	SlotOf(*Game, HandRight).Mods = {ModGuid(First)};
	EXPECT_EQ(Game->CountFreeModCopies(HandModKind, false), 3);
	EXPECT_EQ(Game->CountFreeModCopies(HandModKind, true), 2);
	EXPECT_EQ(Game->CountFreeModCopies(SoleModKind, true), 1);
	EXPECT_EQ(Game->CountFreeModCopies(11, false), 0);
	EXPECT_EQ(NewStore(Folder.NativePath() + "/empty")->CountFreeModCopies(HandModKind, false), 0);
}

struct FDeployCase
{
	const char* Name;
	// May be empty for a row that needs no arranging; the loop tests it before the call.
	std::function<void(UKVGameInstance&)> Arrange;
	bool bExpectResult;
	const char* ExpectedMessage; // nullptr: left as it was
};

TEST_F(FKVArsenalQueries, DeployValidationReportsTheFirstFailingRule)
{
	// Each failing row breaks one rule and keeps the rest intact. The six mods are owned copies of
	// a kind that slot 0 accepts, so only their number is wrong. PieceOfAnotherDesign keeps the
	// piece id of slot 19 but sets Part to 25, which no longer agrees with the design of that
	// piece. A null message means that the caller's text must survive, both on success and without
	// a profile.
	const FDeployCase Cases[] = {
		{"StartingInventory", nullptr, true, nullptr},
		{"SavingBlocked", BlockSaving, false, "No se pudo publicar el guardado."},
		{"RunActive", StartExpedition, false, RunPendingText},
		{"SixModsOnAPiece",
			[](UKVGameInstance& Game)
			{
				const int32 First = AddCopies(*Game.Profile, SoleModKind, 6);
				for (int32 Index = 0; Index < 6; ++Index)
				{
					SlotOf(Game, 0).Mods.Add(ModGuid(First + Index));
				}
			},
			false, "Mas de 5 mods en una parte"},
		{"UnownedPiece", [](UKVGameInstance& Game) { SlotOf(Game, HandLeft).PieceId = UnownedGuid(); }, false,
			DeployNotOwnedText},
		{"PieceOfAnotherDesign", [](UKVGameInstance& Game) { SlotOf(Game, HandLeft).Part = 25; }, false,
			DeployNotOwnedText},
		{"NoProfile", [](UKVGameInstance& Game) { Game.Profile = nullptr; }, false, nullptr},
	};
	UKVProfile* const Granted = Game->Profile;
	for (const FDeployCase& Case : Cases)
	{
		SCOPED_TRACE(Case.Name);
		// Every row works on its own copy of the granted profile, so that arranged damage does not
		// reach the next row. The save flag has to be reset separately because it belongs to the
		// instance.
		Game->Profile = DuplicateProfile(Granted, Game);
		Game->bSaveBlocked = false;
		if (Case.Arrange)
		{
			Case.Arrange(*Game);
		}
		// The NoProfile row leaves no profile to read, hence the guards here and below. Validation
		// is a query, so the sequence number must not move.
		const int64 Sequence = Game->Profile != nullptr ? Game->Profile->Sequence : 0;
		// Filled in beforehand, so that a message that was never written can be told from one that
		// was cleared.
		FString Message = TEXT("sin cambio");
		EXPECT_EQ(Game->ValidateLoadoutForDeploy(Message), Case.bExpectResult);
		EXPECT_EQ(Message.ToUtf8(), Case.ExpectedMessage != nullptr ? Case.ExpectedMessage : "sin cambio");
		if (Game->Profile != nullptr)
		{
			EXPECT_EQ(Game->Profile->Sequence, Sequence);
		}
	}
}

// ---------------------------------------------------------------------------------------------------------------
// EquipPiece

class FKVEquipPiece : public FOperationTable
{
};

// Rows named Rejects expect a message for the player; rows named Refuses name none. The number
// after the message is 1 where the operation changes the profile and 0 where it does not, so
// equipping the piece that is already in place returns true with 0. A bad slot number refuses
// without text, while an unowned piece, a piece for another slot or one with a design outside the
// catalogue rejects with text.
const FOperationCase EquipCases[] = {
	{"SparePieceKeepsTheSlotsMods", [](UKVGameInstance& Game) { SlotOf(Game, HandLeft).Mods = {ModGuid(1)}; },
		[](UKVGameInstance& Game) { return Game.EquipPiece(HandLeft, PieceGuid(FanPieceIndex)); }, true, EquippedText,
		1, nullptr, nullptr,
		[](FProfileFields& Expected, const UKVProfile&)
		{
			// Part and PieceId change together, since deploy validation fails when they disagree.
			// Mods is not mentioned here, so the copy mounted beforehand has to remain in the
			// slot.
			SlotOf(Expected, HandLeft).Part = 25;
			SlotOf(Expected, HandLeft).PieceId = PieceGuid(FanPieceIndex);
		}},
	{"PieceAlreadyThereIsTrueWithoutSaving", nullptr,
		[](UKVGameInstance& Game) { return Game.EquipPiece(HandLeft, PieceGuid(HandLeft)); }, true, nullptr, 0},
	{"UnownedPieceRejects", nullptr, [](UKVGameInstance& Game) { return Game.EquipPiece(HandLeft, UnownedGuid()); },
		false, NotOwnedText, 0},
	{"PieceOfAnotherSlotRejects", nullptr,
		[](UKVGameInstance& Game) { return Game.EquipPiece(HandRight, PieceGuid(FanPieceIndex)); }, false, NotOwnedText,
		0},
	{"PieceWithADesignOutsideTheCatalogueRejects",
		[](UKVGameInstance& Game) { Game.Profile->Pieces[FanPieceIndex].Design = 44; },
		[](UKVGameInstance& Game) { return Game.EquipPiece(HandLeft, PieceGuid(FanPieceIndex)); }, false, NotOwnedText,
		0},
	{"SlotOutOfRangeRefuses", nullptr, [](UKVGameInstance& Game) { return Game.EquipPiece(25, PieceGuid(0)); }, false,
		nullptr, 0},
	{"NegativeSlotRefuses", nullptr, [](UKVGameInstance& Game) { return Game.EquipPiece(-1, PieceGuid(0)); }, false,
		nullptr, 0},
	{"ActiveRunRefuses", StartExpedition,
		[](UKVGameInstance& Game) { return Game.EquipPiece(HandLeft, PieceGuid(FanPieceIndex)); }, false, nullptr, 0},
	{"SavingBlockedRefuses", BlockSaving,
		[](UKVGameInstance& Game) { return Game.EquipPiece(HandLeft, PieceGuid(FanPieceIndex)); }, false, nullptr, 0},
};

TEST_P(FKVEquipPiece, MatchesTheRow)
{
	RunCase(GetParam());
}

// Each operation has its own fixture class and so its own test suite, which is why the prefix
// Table can be used again for every table.
INSTANTIATE_TEST_SUITE_P(Table, FKVEquipPiece, testing::ValuesIn(EquipCases), CaseName);

// ---------------------------------------------------------------------------------------------------------------
// CyclePiece

class FKVCyclePiece : public FOperationTable
{
};

// Slot 19 has two candidates, pieces 19 and 25, so cycling from 19 gives 25. If the slot holds an
// id that is not among the candidates, cycling starts at the first one, piece 19; only PieceId is
// then expected to change because Part was still 19. Slot 0 has a single candidate, so there is
// nothing to move to and the call rejects.
const FOperationCase CycleCases[] = {
	{"EquipsTheNextCandidate", nullptr, [](UKVGameInstance& Game) { return Game.CyclePiece(HandLeft); }, true,
		EquippedText, 1, nullptr, nullptr,
		[](FProfileFields& Expected, const UKVProfile&)
		{
			SlotOf(Expected, HandLeft).Part = 25;
			SlotOf(Expected, HandLeft).PieceId = PieceGuid(FanPieceIndex);
		}},
	{"SlotPieceNotAmongThemTakesTheFirst",
		[](UKVGameInstance& Game) { SlotOf(Game, HandLeft).PieceId = UnownedGuid(); },
		[](UKVGameInstance& Game) { return Game.CyclePiece(HandLeft); }, true, EquippedText, 1, nullptr, nullptr,
		[](FProfileFields& Expected, const UKVProfile&) { SlotOf(Expected, HandLeft).PieceId = PieceGuid(HandLeft); }},
	{"OneCandidateRejects", nullptr, [](UKVGameInstance& Game) { return Game.CyclePiece(0); }, false, NoCandidateText,
		0},
	{"SlotOutOfRangeRefuses", nullptr, [](UKVGameInstance& Game) { return Game.CyclePiece(25); }, false, nullptr, 0},
	{"ActiveRunRefuses", StartExpedition, [](UKVGameInstance& Game) { return Game.CyclePiece(HandLeft); }, false,
		nullptr, 0},
};

TEST_P(FKVCyclePiece, MatchesTheRow)
{
	RunCase(GetParam());
}

INSTANTIATE_TEST_SUITE_P(Table, FKVCyclePiece, testing::ValuesIn(CycleCases), CaseName);

TEST_F(FArsenalTest, CyclingThreeCandidatesGoesRoundInPiecesOrder)
{
	// A third candidate for slot 19, added at the end of Pieces. The round is then piece 25, the
	// new piece, and back to piece 19, with designs 25, 26 and 19.
	Game->Profile->Pieces.Add(FKVPiece{PieceGuid(StartingPieceCount), 26});
	const FGuid Expected[] = {PieceGuid(FanPieceIndex), PieceGuid(StartingPieceCount), PieceGuid(HandLeft)};
	const int32 ExpectedParts[] = {25, 26, HandLeft};
	for (int32 Step = 0; Step < 3; ++Step)
	{
		SCOPED_TRACE(Step);
		ASSERT_TRUE(Game->CyclePiece(HandLeft));
		EXPECT_EQ(SlotOf(*Game, HandLeft).PieceId, Expected[Step]);
		EXPECT_EQ(SlotOf(*Game, HandLeft).Part, ExpectedParts[Step]);
	}
	// Three steps that each save once take the sequence number from 1 to 4.
	EXPECT_EQ(Game->Profile->Sequence, 4);
}

// ---------------------------------------------------------------------------------------------------------------
// SetModCopies and AddModCopies

class FKVSetModCopies : public FOperationTable
{
};

// SetModCopies takes the wanted total of one kind on a slot, not a change. The limit is judged
// before the supply: six at revision 3 gives the limit text although only one copy is owned, while
// at revision 2, where the limit is 10, the same six gets past it and fails for lack of copies. A
// negative total gets the limit text too. An applied change logs mod_count with the new total.
const FOperationCase SetModCases[] = {
	{"MountsFreeCopiesInOwnedOrder", [](UKVGameInstance& Game) { AddCopies(*Game.Profile, HandModKind, 2); },
		[](UKVGameInstance& Game) { return Game.SetModCopies(HandLeft, HandModKind, 2); }, true, AppliedText, 1,
		"mod_count", "slot=19 kind=5 copies=2 valid=1",
		[](FProfileFields& Expected, const UKVProfile&) {
			// Copies are picked in the order they are owned. Copy 2 is of kind 8, so the two
			// copies of kind 5 are 1 and 3.
			SlotOf(Expected, HandLeft).Mods = {ModGuid(1), ModGuid(3)};
		}},
	{"LoweringTwoToOneKeepsTheFirstFreeCopies",
		[](UKVGameInstance& Game)
		{
			// Copies already on this slot count as free for it, and the choice is made anew from
			// the first owned one. Going from 3 and 4 down to one copy therefore gives copy 1, not
			// copy 3.
			AddCopies(*Game.Profile, HandModKind, 2);
			SlotOf(Game, HandLeft).Mods = {ModGuid(3), ModGuid(4)};
		},
		[](UKVGameInstance& Game) { return Game.SetModCopies(HandLeft, HandModKind, 1); }, true, AppliedText, 1,
		"mod_count", "slot=19 kind=5 copies=1 valid=1",
		[](FProfileFields& Expected, const UKVProfile&) { SlotOf(Expected, HandLeft).Mods = {ModGuid(1)}; }},
	{"ZeroUnmountsTheKind", [](UKVGameInstance& Game) { SlotOf(Game, HandLeft).Mods = {ModGuid(1)}; },
		[](UKVGameInstance& Game) { return Game.SetModCopies(HandLeft, HandModKind, 0); }, true, AppliedText, 1,
		"mod_count", "slot=19 kind=5 copies=0 valid=1",
		[](FProfileFields& Expected, const UKVProfile&) { SlotOf(Expected, HandLeft).Mods.Empty(); }},
	{"CopiesPastTheCapWarn",
		[](UKVGameInstance& Game)
		{
			// Four copies of kind 5 are owned and three are mounted. The fourth is still mounted
			// and saved; only the message changes, to the warning that the cap leaves no further
			// gain.
			AddCopies(*Game.Profile, HandModKind, 3);
			SlotOf(Game, HandLeft).Mods = {ModGuid(1), ModGuid(3), ModGuid(4)};
		},
		[](UKVGameInstance& Game) { return Game.SetModCopies(HandLeft, HandModKind, 4); }, true, CapWarningText, 1,
		"mod_count", "slot=19 kind=5 copies=4 valid=1",
		[](FProfileFields& Expected, const UKVProfile&) {
			SlotOf(Expected, HandLeft).Mods = {ModGuid(1), ModGuid(3), ModGuid(4), ModGuid(5)};
		}},
	{"SixAtRevisionThreeRejectsWithLimitFive", nullptr,
		[](UKVGameInstance& Game) { return Game.SetModCopies(HandLeft, HandModKind, 6); }, false, LimitFiveText, 0},
	{"SixAtRevisionTwoPassesTheLimit", [](UKVGameInstance& Game) { Game.Profile->Loadout.BalanceRevision = 2; },
		[](UKVGameInstance& Game) { return Game.SetModCopies(HandLeft, HandModKind, 6); }, false, NotEnoughText, 0},
	{"ElevenAtRevisionTwoRejectsWithLimitTen", [](UKVGameInstance& Game) { Game.Profile->Loadout.BalanceRevision = 2; },
		[](UKVGameInstance& Game) { return Game.SetModCopies(HandLeft, HandModKind, 11); }, false,
		"Maximo 10 mods por pieza; no se cambio ninguna asignacion.", 0},
	{"NegativeCountRejects", nullptr,
		[](UKVGameInstance& Game) { return Game.SetModCopies(HandLeft, HandModKind, -1); }, false, LimitFiveText, 0},
	{"KindNotAllowedOnTheSlotRejects", nullptr,
		[](UKVGameInstance& Game) { return Game.SetModCopies(0, HandModKind, 1); }, false, IncompatibleText, 0},
	{"NoRoomBesideTheOtherIdsRejects",
		[](UKVGameInstance& Game)
		{
			// Four ids that match no owned copy still take up spaces: 4 + 2 = 6 is more than 5.
			// The extra copy added below makes two free ones, so that the row fails for room and
			// not for supply.
			for (uint32 Index = 0; Index < 4; ++Index)
			{
				SlotOf(Game, HandLeft).Mods.Add(FGuid(0xDEAD0100u + Index, 0u, 0u, 1u));
			}
			AddCopies(*Game.Profile, HandModKind, 1);
		},
		[](UKVGameInstance& Game) { return Game.SetModCopies(HandLeft, HandModKind, 2); }, false, SpacesText, 0},
	{"TooFewFreeCopiesRejects", nullptr,
		[](UKVGameInstance& Game) { return Game.SetModCopies(HandLeft, HandModKind, 2); }, false, NotEnoughText, 0},
	{"CopiesMountedElsewhereAreNotFree",
		[](UKVGameInstance& Game)
		{
			// Copies 1 and 3 are owned, but 3 sits on the other hand. That leaves one free copy
			// for a request of two.
			AddCopies(*Game.Profile, HandModKind, 1);
			SlotOf(Game, HandRight).Mods = {ModGuid(3)};
		},
		[](UKVGameInstance& Game) { return Game.SetModCopies(HandLeft, HandModKind, 2); }, false, NotEnoughText, 0},
	{"KindOutOfRangeRefuses", nullptr, [](UKVGameInstance& Game) { return Game.SetModCopies(HandLeft, 12, 1); }, false,
		nullptr, 0},
	{"SlotOutOfRangeRefuses", nullptr, [](UKVGameInstance& Game) { return Game.SetModCopies(25, HandModKind, 1); },
		false, nullptr, 0},
	{"ActiveRunRefuses", StartExpedition,
		[](UKVGameInstance& Game) { return Game.SetModCopies(HandLeft, HandModKind, 1); }, false, nullptr, 0},
	{"SavingBlockedRefuses", BlockSaving,
		[](UKVGameInstance& Game) { return Game.SetModCopies(HandLeft, HandModKind, 1); }, false, nullptr, 0},
};

TEST_P(FKVSetModCopies, MatchesTheRow)
{
	RunCase(GetParam());
}

INSTANTIATE_TEST_SUITE_P(Table, FKVSetModCopies, testing::ValuesIn(SetModCases), CaseName);

class FKVAddModCopies : public FOperationTable
{
};

// AddModCopies takes a change and applies it to the number already mounted, with the same limit,
// messages and log entry as SetModCopies. The logged number is the resulting total: 1 mounted + 1
// gives copies=2, and 1 - 1 gives copies=0. With nothing mounted, -1 leads to a negative total and
// the limit text. In the last value row 1 + 2147483647 goes beyond int32, and the request must
// still be rejected.
const FOperationCase AddModCases[] = {
	{"AddsOnTopOfTheMountedCopies",
		[](UKVGameInstance& Game)
		{
			AddCopies(*Game.Profile, HandModKind, 1);
			SlotOf(Game, HandLeft).Mods = {ModGuid(1)};
		},
		[](UKVGameInstance& Game) { return Game.AddModCopies(HandLeft, HandModKind, 1); }, true, AppliedText, 1,
		"mod_count", "slot=19 kind=5 copies=2 valid=1",
		[](FProfileFields& Expected, const UKVProfile&) {
			SlotOf(Expected, HandLeft).Mods = {ModGuid(1), ModGuid(3)};
		}},
	{"TakesOneAway", [](UKVGameInstance& Game) { SlotOf(Game, HandLeft).Mods = {ModGuid(1)}; },
		[](UKVGameInstance& Game) { return Game.AddModCopies(HandLeft, HandModKind, -1); }, true, AppliedText, 1,
		"mod_count", "slot=19 kind=5 copies=0 valid=1",
		[](FProfileFields& Expected, const UKVProfile&) { SlotOf(Expected, HandLeft).Mods.Empty(); }},
	{"BelowZeroRejectsWithTheLimit", nullptr,
		[](UKVGameInstance& Game) { return Game.AddModCopies(HandLeft, HandModKind, -1); }, false, LimitFiveText, 0},
	{"HugeChangeDoesNotWrap", [](UKVGameInstance& Game) { SlotOf(Game, HandLeft).Mods = {ModGuid(1)}; },
		[](UKVGameInstance& Game) { return Game.AddModCopies(HandLeft, HandModKind, Int32Max); }, false, LimitFiveText,
		0},
	{"SlotOutOfRangeRefuses", nullptr, [](UKVGameInstance& Game) { return Game.AddModCopies(-1, HandModKind, 1); },
		false, nullptr, 0},
	{"ActiveRunRefuses", StartExpedition,
		[](UKVGameInstance& Game) { return Game.AddModCopies(HandLeft, HandModKind, 1); }, false, nullptr, 0},
};

TEST_P(FKVAddModCopies, MatchesTheRow)
{
	RunCase(GetParam());
}

INSTANTIATE_TEST_SUITE_P(Table, FKVAddModCopies, testing::ValuesIn(AddModCases), CaseName);

// ---------------------------------------------------------------------------------------------------------------
// MirrorModsToOppositeSide

class FKVMirrorMods : public FOperationTable
{
};

// Hand copies 1, 3, 4, 5 (four of kind 5); slot 19 holds 1 and 3, slot 20 holds 4.
void MountHandPair(UKVGameInstance& Game)
{
	AddCopies(*Game.Profile, HandModKind, 3);
	SlotOf(Game, HandLeft).Mods = {ModGuid(1), ModGuid(3)};
	SlotOf(Game, HandRight).Mods = {ModGuid(4)};
}

// The source side keeps its copies, and the opposite side gets the same number of each kind from
// other copies. Those already on the opposite side may be used again: slot 19 holds 1 and 3, so
// slot 20 keeps 4 and takes the free 5. An empty source is valid and empties the opposite side. A
// mounted id that is not owned, or a kind that the opposite slot does not accept, rejects the
// whole operation.
const FOperationCase MirrorCases[] = {
	{"FillsTheOppositeWithDistinctCopies", MountHandPair,
		[](UKVGameInstance& Game) { return Game.MirrorModsToOppositeSide(HandLeft); }, true, MirroredText, 1, nullptr,
		nullptr,
		[](FProfileFields& Expected, const UKVProfile&) {
			SlotOf(Expected, HandRight).Mods = {ModGuid(4), ModGuid(5)};
		}},
	{"RightToLeft",
		[](UKVGameInstance& Game)
		{
			// The source is copy 3 on the right, so the left side has to get copy 1, the only
			// other copy of kind 5.
			AddCopies(*Game.Profile, HandModKind, 1);
			SlotOf(Game, HandRight).Mods = {ModGuid(3)};
		},
		[](UKVGameInstance& Game) { return Game.MirrorModsToOppositeSide(HandRight); }, true, MirroredText, 1, nullptr,
		nullptr, [](FProfileFields& Expected, const UKVProfile&) { SlotOf(Expected, HandLeft).Mods = {ModGuid(1)}; }},
	{"EmptySourceEmptiesTheOpposite", [](UKVGameInstance& Game) { SlotOf(Game, 1).Mods = {ModGuid(0)}; },
		[](UKVGameInstance& Game) { return Game.MirrorModsToOppositeSide(0); }, true, MirroredText, 1, nullptr, nullptr,
		[](FProfileFields& Expected, const UKVProfile&) { SlotOf(Expected, 1).Mods.Empty(); }},
	{"MiddleSlotRejects", nullptr, [](UKVGameInstance& Game) { return Game.MirrorModsToOppositeSide(9); }, false,
		NoOppositeText, 0},
	{"TooFewCopiesChangesNeitherSide",
		[](UKVGameInstance& Game)
		{
			// The three copies of kind 5 are 1, 3 and 4. The source uses two of them, so only copy
			// 4 is left for the two that are needed. Copy 4 must stay on slot 20, with no
			// half-finished mirror.
			AddCopies(*Game.Profile, HandModKind, 2);
			SlotOf(Game, HandLeft).Mods = {ModGuid(1), ModGuid(3)};
			SlotOf(Game, HandRight).Mods = {ModGuid(4)};
		},
		[](UKVGameInstance& Game) { return Game.MirrorModsToOppositeSide(HandLeft); }, false, MirrorMissingText, 0},
	{"UnownedSourceCopyRejects", [](UKVGameInstance& Game) { SlotOf(Game, HandLeft).Mods = {UnownedGuid()}; },
		[](UKVGameInstance& Game) { return Game.MirrorModsToOppositeSide(HandLeft); }, false, MirrorIncompatibleText,
		0},
	{"KindNotAllowedOppositeRejects", [](UKVGameInstance& Game) { SlotOf(Game, HandLeft).Mods = {ModGuid(0)}; },
		[](UKVGameInstance& Game) { return Game.MirrorModsToOppositeSide(HandLeft); }, false, MirrorIncompatibleText,
		0},
	{"MoreThanTheLimitRefuses",
		[](UKVGameInstance& Game)
		{
			// Twelve copies of kind 5 are owned. The source holds six, one over the limit, and six
			// more remain for the other side, so the supply is sufficient and only the limit can
			// refuse.
			const int32 First = AddCopies(*Game.Profile, HandModKind, 11);
			SlotOf(Game, HandLeft).Mods = {ModGuid(1)};
			for (int32 Index = 0; Index < 5; ++Index)
			{
				SlotOf(Game, HandLeft).Mods.Add(ModGuid(First + Index));
			}
		},
		[](UKVGameInstance& Game) { return Game.MirrorModsToOppositeSide(HandLeft); }, false, nullptr, 0},
	{"SlotOutOfRangeRefuses", nullptr, [](UKVGameInstance& Game) { return Game.MirrorModsToOppositeSide(25); }, false,
		nullptr, 0},
	{"ActiveRunRefuses",
		[](UKVGameInstance& Game)
		{
			// This pair mirrors successfully in the first row, so the active run is the only cause
			// of the refusal.
			MountHandPair(Game);
			StartExpedition(Game);
		},
		[](UKVGameInstance& Game) { return Game.MirrorModsToOppositeSide(HandLeft); }, false, nullptr, 0},
};

TEST_P(FKVMirrorMods, MatchesTheRow)
{
	RunCase(GetParam());
}

INSTANTIATE_TEST_SUITE_P(Table, FKVMirrorMods, testing::ValuesIn(MirrorCases), CaseName);

// ---------------------------------------------------------------------------------------------------------------
// ClearAllMods and SacrificeMod

class FKVClearAndSacrifice : public FOperationTable
{
};

// Mounts copies of three kinds on three separate slots, so that clearing one slot or one kind is
// not enough to pass.
void MountOneOfEach(UKVGameInstance& Game)
{
	SlotOf(Game, 0).Mods = {ModGuid(0)};
	SlotOf(Game, HandLeft).Mods = {ModGuid(1)};
	SlotOf(Game, 4).Mods = {ModGuid(2)};
}

// Clearing empties the slots and leaves the owned copies in the inventory, while a sacrifice
// removes a copy from the inventory for good and adds one to resource 1. Mounted copies are never
// taken, so a kind with every copy mounted rejects just like a kind that is not owned. With
// resource 1 already at the int32 maximum, the copy is still destroyed and the amount stays where
// it is.
const FOperationCase ClearAndSacrificeCases[] = {
	{"ClearEmptiesEverySlotKeepingTheCopies", MountOneOfEach, [](UKVGameInstance& Game) { return Game.ClearAllMods(); },
		true, ClearedText, 1, nullptr, nullptr,
		[](FProfileFields& Expected, const UKVProfile&)
		{
			for (FKVSlot& Slot : Expected.Loadout.Slots)
			{
				Slot.Mods.Empty();
			}
		}},
	{"ClearRefusesDuringAnExpedition",
		[](UKVGameInstance& Game)
		{
			MountOneOfEach(Game);
			StartExpedition(Game);
		},
		[](UKVGameInstance& Game) { return Game.ClearAllMods(); }, false, nullptr, 0},
	{"SacrificeDestroysTheFirstFreeCopyForOneElectronicos",
		[](UKVGameInstance& Game)
		{
			// Kind 5 now has copies 1, 3 and 4. Copy 1 is mounted, so copy 3 is the first free
			// one, and it also sits at index 3 of Mods.
			AddCopies(*Game.Profile, HandModKind, 2);
			SlotOf(Game, HandLeft).Mods = {ModGuid(1)};
		},
		[](UKVGameInstance& Game) { return Game.SacrificeMod(HandModKind); }, true, nullptr, 1, nullptr, nullptr,
		[](FProfileFields& Expected, const UKVProfile&)
		{
			Expected.Mods.RemoveAt(3);
			Expected.Resources[1] = 1;
		}},
	{"SacrificeWithEveryCopyMountedRejects", [](UKVGameInstance& Game) { SlotOf(Game, HandLeft).Mods = {ModGuid(1)}; },
		[](UKVGameInstance& Game) { return Game.SacrificeMod(HandModKind); }, false, NoFreeCopyText, 0},
	{"SacrificeOfAnUnownedKindRejects", nullptr, [](UKVGameInstance& Game) { return Game.SacrificeMod(7); }, false,
		NoFreeCopyText, 0},
	{"SacrificeStopsAtTheInt32Limit", [](UKVGameInstance& Game) { Game.Profile->Resources[1] = Int32Max; },
		[](UKVGameInstance& Game) { return Game.SacrificeMod(HandModKind); }, true, nullptr, 1, nullptr, nullptr,
		[](FProfileFields& Expected, const UKVProfile&) { Expected.Mods.RemoveAt(1); }},
	{"SacrificeRefusesWhileSavingIsBlocked", BlockSaving,
		[](UKVGameInstance& Game) { return Game.SacrificeMod(HandModKind); }, false, nullptr, 0},
};

TEST_P(FKVClearAndSacrifice, MatchesTheRow)
{
	RunCase(GetParam());
}

INSTANTIATE_TEST_SUITE_P(Table, FKVClearAndSacrifice, testing::ValuesIn(ClearAndSacrificeCases), CaseName);

// ---------------------------------------------------------------------------------------------------------------
// RecyclePiece

class FKVRecyclePiece : public FOperationTable
{
};

// The argument is a design, not a piece index; a piece of that design that is neither equipped nor
// tied up in an open order is removed. Design 26 is in the catalogue but not owned and gets the
// protected text, while 44 and -1 are no valid designs and refuse without one.
const FOperationCase RecycleCases[] = {
	// Design 25 costs 50 40 20 10 2 400: a quarter rounded down of the first four comes back.
	{"SparePieceRefundsAQuarterOfItsMaterials", nullptr, [](UKVGameInstance& Game) { return Game.RecyclePiece(25); },
		true, nullptr, 1, nullptr, nullptr,
		[](FProfileFields& Expected, const UKVProfile&)
		{
			Expected.Pieces.RemoveAt(FanPieceIndex);
			// 50 / 4 = 12.5 gives 12, 40 / 4 = 10, 20 / 4 = 5 and 10 / 4 = 2.5 gives 2. The last
			// two costs, 2 and 400, return nothing.
			Expected.Resources = MakeCost(12, 10, 5, 2, 0, 0);
		}},
	// Design 0 costs 5 3 3 2 0 25.
	{"RefundRoundsDown",
		[](UKVGameInstance& Game) {
			// Piece 0 is equipped and protected, so a second piece of design 0 is needed. The
			// added one is removed and the equipped one stays.
			Game.Profile->Pieces.Add(FKVPiece{PieceGuid(StartingPieceCount), 0});
		},
		[](UKVGameInstance& Game) { return Game.RecyclePiece(0); }, true, nullptr, 1, nullptr, nullptr,
		[](FProfileFields& Expected, const UKVProfile&)
		{
			Expected.Pieces.RemoveAt(StartingPieceCount);
			// 5 / 4 gives 1; 3 / 4, 3 / 4 and 2 / 4 all give 0. A cheap piece can thus return
			// almost nothing.
			Expected.Resources = MakeCost(1, 0, 0, 0, 0, 0);
		}},
	{"RefundStopsAtTheInt32Limit", [](UKVGameInstance& Game) { Game.Profile->Resources[0] = Int32Max - 5; },
		[](UKVGameInstance& Game) { return Game.RecyclePiece(25); }, true, nullptr, 1, nullptr, nullptr,
		[](FProfileFields& Expected, const UKVProfile&)
		{
			Expected.Pieces.RemoveAt(FanPieceIndex);
			// Int32Max - 5 + 12 would overflow, so the first resource stops at the maximum. The
			// other three are still refunded in full.
			Expected.Resources = MakeCost(Int32Max, 10, 5, 2, 0, 0);
		}},
	{"EquippedPieceIsProtected", nullptr, [](UKVGameInstance& Game) { return Game.RecyclePiece(0); }, false,
		ProtectedText, 0},
	{"SourceOfAnOpenKitIsProtected",
		[](UKVGameInstance& Game)
		{
			// Piece 25 is not equipped, but an order that is not yet delivered refers to it, which
			// is enough to protect it.
			Game.Profile->Orders.Add(
				MakeOrder(0, 35, PieceGuid(FanPieceIndex), FixedUtcSeconds, FixedUtcSeconds + 1200.0, ZeroCost()));
		},
		[](UKVGameInstance& Game) { return Game.RecyclePiece(25); }, false, ProtectedText, 0},
	{"SourceOfADeliveredKitIsFree",
		[](UKVGameInstance& Game)
		{
			FKVOrder Order =
				MakeOrder(0, 35, PieceGuid(FanPieceIndex), FixedUtcSeconds, FixedUtcSeconds + 1200.0, ZeroCost());
			// The order is otherwise the one from the row above and still ends 1200 s ahead, so it
			// is the Delivered flag and not the time that releases the piece.
			Order.Delivered = true;
			Game.Profile->Orders.Add(Order);
		},
		[](UKVGameInstance& Game) { return Game.RecyclePiece(25); }, true, nullptr, 1, nullptr, nullptr,
		[](FProfileFields& Expected, const UKVProfile&)
		{
			Expected.Pieces.RemoveAt(FanPieceIndex);
			Expected.Resources = MakeCost(12, 10, 5, 2, 0, 0);
		}},
	{"DesignNotOwnedRejects", nullptr, [](UKVGameInstance& Game) { return Game.RecyclePiece(26); }, false,
		ProtectedText, 0},
	{"LastPieceOfItsSlotRefuses",
		[](UKVGameInstance& Game)
		{
			// Without the spare, piece 19 is the last one that fits slot 19. The slot is pointed
			// at an unowned id so that piece 19 does not count as equipped; otherwise the row
			// would end with the protected text and never reach the rule about the last piece.
			Game.Profile->Pieces.RemoveAt(FanPieceIndex);
			SlotOf(Game, HandLeft).PieceId = UnownedGuid();
		},
		[](UKVGameInstance& Game) { return Game.RecyclePiece(HandLeft); }, false, nullptr, 0},
	{"DesignOutsideTheCatalogueRefusesFirst", nullptr, [](UKVGameInstance& Game) { return Game.RecyclePiece(44); },
		false, nullptr, 0},
	{"NegativeDesignRefuses", nullptr, [](UKVGameInstance& Game) { return Game.RecyclePiece(-1); }, false, nullptr, 0},
	{"ActiveRunRefuses", StartExpedition, [](UKVGameInstance& Game) { return Game.RecyclePiece(25); }, false, nullptr,
		0},
};

TEST_P(FKVRecyclePiece, MatchesTheRow)
{
	RunCase(GetParam());
}

INSTANTIATE_TEST_SUITE_P(Table, FKVRecyclePiece, testing::ValuesIn(RecycleCases), CaseName);
} // namespace
