/*
 * Guards the saved data model: its field layout, its defaults and the way its structures copy and
 * move. The layout and the defaults are written out by hand and compared with what the reflection
 * registry reports, so a changed field has to be changed here too. The copy and move tests fill
 * values from a seed through the same reflection and list the differences field by field, which
 * brings nested structures and arrays into the comparison. The last tests cover the array copy
 * helpers and their handling of ranges. The fixture registers the module before each test, because
 * the lookups by name depend on it.
 */
#include "Korvanthel/Data/KVTypes.h"

#include "CoreUObject/Class.h"
#include "CoreUObject/Reflection.h"

#include "Korvanthel/Data/KVProfile.h"
#include "Korvanthel/KVModule.h"

#include "Game/Support/KVReflectionWalk.h"

#include <gtest/gtest.h>

#include <map>
#include <string>
#include <utility>
#include <vector>

namespace
{
using KVReflectionWalk::Differences;
using KVReflectionWalk::Fill;

// The saved layout, written out by hand from the data model tables: structure, position, field, type and mark.
// The registry must match it line for line; a renamed, retyped, reordered, missing or unmarked field fails.
const char* const SchemaFixture[] = {
	"KVSlot 1 Part int32 save",
	"KVSlot 2 PieceId FGuid save",
	"KVSlot 3 Mods TArray<FGuid> save",

	"KVLoadout 1 BalanceRevision int32 save",
	"KVLoadout 2 Slots TArray<KVSlot> save",
	"KVLoadout 3 Element int32 save",
	"KVLoadout 4 ReferenceHeight float save",
	"KVLoadout 5 ReferenceWidth float save",

	"KVPiece 1 Id FGuid save",
	"KVPiece 2 Design int32 save",

	"KVModCopy 1 Id FGuid save",
	"KVModCopy 2 Kind int32 save",

	"KVOrder 1 UpgradePiece FGuid save",
	"KVOrder 2 Id FGuid save",
	"KVOrder 3 Design int32 save",
	"KVOrder 4 StartUtc double save",
	"KVOrder 5 EndUtc double save",
	"KVOrder 6 Cost TArray<int32> save",
	"KVOrder 7 Delivered bool save",
	"KVOrder 8 Cancelled bool save",

	"KVChunk 1 Center FVector save",
	"KVChunk 2 Yaw float save",
	"KVChunk 3 Slope float save",
	"KVChunk 4 Style int32 save",
	"KVChunk 5 Optional bool save",

	"KVObjective 1 Family int32 save",
	"KVObjective 2 Wave int32 save",
	"KVObjective 3 Step int32 save",
	"KVObjective 4 Signals int32 save",
	"KVObjective 5 Capture float save",
	"KVObjective 6 WaveDelay float save",
	"KVObjective 7 Started bool save",
	"KVObjective 8 Complete bool save",
	"KVObjective 9 FinishedAt float save",

	"KVEnemyState 1 Id int32 save",
	"KVEnemyState 2 Kind int32 save",
	"KVEnemyState 3 Room int32 save",
	"KVEnemyState 4 Wave int32 save",
	"KVEnemyState 5 Location FVector save",
	"KVEnemyState 6 Rotation FRotator save",
	"KVEnemyState 7 Health float save",
	"KVEnemyState 8 Cooldown float save",
	"KVEnemyState 9 Windup float save",
	"KVEnemyState 10 Exposure float save",
	"KVEnemyState 11 Slow float save",
	"KVEnemyState 12 SlowImmune float save",
	"KVEnemyState 13 SlowStrength float save",
	"KVEnemyState 14 Attack int32 save",
	"KVEnemyState 15 Phase int32 save",
	"KVEnemyState 16 AddsUsed int32 save",
	"KVEnemyState 17 Aim FVector save",
	"KVEnemyState 18 Dead bool save",

	"KVPropState 1 Rotation FRotator save",
	"KVPropState 2 Id int32 save",
	"KVPropState 3 Kind int32 save",
	"KVPropState 4 Objective int32 save",
	"KVPropState 5 Index int32 save",
	"KVPropState 6 Location FVector save",
	"KVPropState 7 Health float save",
	"KVPropState 8 Progress float save",
	"KVPropState 9 Used bool save",
	"KVPropState 10 Active bool save",
	"KVPropState 11 Resources TArray<int32> save",
	"KVPropState 12 Mods TArray<int32> save",

	"KVHitRecord 1 Id int32 save",
	"KVHitRecord 2 Amount float save",

	"KVShotState 1 Id int32 save",
	"KVShotState 2 OwnerId int32 save",
	"KVShotState 3 Hostile bool save",
	"KVShotState 4 Geometry int32 save",
	"KVShotState 5 Behavior int32 save",
	"KVShotState 6 Element int32 save",
	"KVShotState 7 Location FVector save",
	"KVShotState 8 Velocity FVector save",
	"KVShotState 9 Acceleration FVector save",
	"KVShotState 10 BlastTarget FVector save",
	"KVShotState 11 FlightRemaining float save",
	"KVShotState 12 HostileArea bool save",
	"KVShotState 13 Damage float save",
	"KVShotState 14 Remaining float save",
	"KVShotState 15 Radius float save",
	"KVShotState 16 Penetrated int32 save",
	"KVShotState 17 Hits TArray<KVHitRecord> save",

	"KVPlayerState 1 GuardTime float save",
	"KVPlayerState 2 GuardWait float save",
	"KVPlayerState 3 RadarTime float save",
	"KVPlayerState 4 RadarWait float save",
	"KVPlayerState 5 Location FVector save",
	"KVPlayerState 6 Velocity FVector save",
	"KVPlayerState 7 Rotation FRotator save",
	"KVPlayerState 8 Health float save",
	"KVPlayerState 9 Heat float save",
	"KVPlayerState 10 ShotWait float save",
	"KVPlayerState 11 CoolWait float save",
	"KVPlayerState 12 DashWait float save",
	"KVPlayerState 13 DashTime float save",
	"KVPlayerState 14 DashDirection FVector save",
	"KVPlayerState 15 MeleeWait float save",
	"KVPlayerState 16 LandingWait float save",
	"KVPlayerState 17 DownTime float save",
	"KVPlayerState 18 ReviveProgress float save",
	"KVPlayerState 19 Protection float save",
	"KVPlayerState 20 Reactivations int32 save",
	"KVPlayerState 21 Overheated bool save",
	"KVPlayerState 22 Downed bool save",
	"KVPlayerState 23 Reviving bool save",

	"KVRun 1 GeneratorRevision int32 save",
	"KVRun 2 RouteVariant int32 save",
	"KVRun 3 TechnicalSamples bool save",
	"KVRun 4 PreviewDesign int32 save",
	"KVRun 5 TrialScene int32 save",
	"KVRun 6 Id FGuid save",
	"KVRun 7 Resolution FString save",
	"KVRun 8 Active bool save",
	"KVRun 9 Lab bool save",
	"KVRun 10 BossDead bool save",
	"KVRun 11 Carrying bool save",
	"KVRun 12 Fallback bool save",
	"KVRun 13 Seed int32 save",
	"KVRun 14 LootSeed int32 save",
	"KVRun 15 NextId int32 save",
	"KVRun 16 Stage int32 save",
	"KVRun 17 Focus int32 save",
	"KVRun 18 Hazards int32 save",
	"KVRun 19 Spawned int32 save",
	"KVRun 20 ShotsFired int32 save",
	"KVRun 21 HeatLocks int32 save",
	"KVRun 22 MeleeKills int32 save",
	"KVRun 23 DamageTaken float save",
	"KVRun 24 Elapsed float save",
	"KVRun 25 Loadout KVLoadout save",
	"KVRun 26 Player KVPlayerState save",
	"KVRun 27 Chunks TArray<KVChunk> save",
	"KVRun 28 Objectives TArray<KVObjective> save",
	"KVRun 29 Enemies TArray<KVEnemyState> save",
	"KVRun 30 Props TArray<KVPropState> save",
	"KVRun 31 Shots TArray<KVShotState> save",
	"KVRun 32 Loot TArray<int32> save",
	"KVRun 33 Mods TArray<int32> save",

	"KVProfile 1 Format int32 save",
	"KVProfile 2 BalanceVersion FString save",
	"KVProfile 3 Sequence int64 save",
	"KVProfile 4 CriticalEpoch int64 save",
	"KVProfile 5 InitialGranted bool save",
	"KVProfile 6 Loadout KVLoadout save",
	"KVProfile 7 Pieces TArray<KVPiece> save",
	"KVProfile 8 Mods TArray<KVModCopy> save",
	"KVProfile 9 Resources TArray<int32> save",
	"KVProfile 10 Recipes TArray<int32> save",
	"KVProfile 11 Families TArray<int32> save",
	"KVProfile 12 Orders TArray<KVOrder> save",
	"KVProfile 13 ResolvedRuns TArray<FGuid> save",
	"KVProfile 14 Run KVRun save",
	"KVProfile 15 QaClockOffset double save",
	"KVProfile 16 MaxObservedUtc double save",
	"KVProfile 17 Sensitivity float save",
	"KVProfile 18 InvertY bool save",
	"KVProfile 19 ReducedMotion bool save",
};

// Must stay in the order of the blocks in SchemaFixture, since the dumps are joined in this order
// and compared line by line. KVProfile is absent because it is a class, not a structure, and is
// added separately.
const char* const StructureNames[] = {"KVSlot", "KVLoadout", "KVPiece", "KVModCopy", "KVOrder", "KVChunk",
	"KVObjective", "KVEnemyState", "KVPropState", "KVHitRecord", "KVShotState", "KVPlayerState", "KVRun"};

class FKVTypesTest : public testing::Test
{
protected:
	void SetUp() override { KVRegisterModule(); }

	// Returns a reference, so a missing name has to stop at the check; there is no null for a
	// caller to test.
	static const UScriptStruct& StructNamed(const char* Name)
	{
		const UScriptStruct* Struct = UScriptStruct::FindByName(FName(*FString::FromUtf8(Name)));
		check(Struct != nullptr);
		return *Struct;
	}
};

TEST_F(FKVTypesTest, RegistryMatchesTheHandWrittenSchema)
{
	std::vector<std::string> Dump;
	for (const char* Name : StructureNames)
	{
		// Looked up directly rather than through StructNamed, so an unregistered structure fails
		// this test with its name instead of stopping at a check.
		const UScriptStruct* Struct = UScriptStruct::FindByName(FName(*FString::FromUtf8(Name)));
		ASSERT_NE(Struct, nullptr) << Name << " is not registered";
		const std::vector<std::string> Lines = KVReflectionWalk::DumpSchema(*Struct);
		Dump.insert(Dump.end(), Lines.begin(), Lines.end());
	}
	const std::vector<std::string> ProfileLines = KVReflectionWalk::DumpSchema(*UKVProfile::StaticClass());
	Dump.insert(Dump.end(), ProfileLines.begin(), ProfileLines.end());

	const std::vector<std::string> Expected(std::begin(SchemaFixture), std::end(SchemaFixture));
	// Finds the first line where the two lists part, so a failure names one field instead of
	// printing two long lists. One inserted field shifts the lines after it, and only the first
	// mismatch is informative.
	size_t FirstDifference = 0;
	while (FirstDifference < Dump.size() && FirstDifference < Expected.size()
		&& Dump[FirstDifference] == Expected[FirstDifference])
	{
		++FirstDifference;
	}
	// Reaching Expected.size() means that every table line was matched. The "<end>" texts stand in
	// when one list is a prefix of the other and has no line at this index.
	EXPECT_EQ(FirstDifference, Expected.size())
		<< "first difference: registry has \"" << (FirstDifference < Dump.size() ? Dump[FirstDifference] : "<end>")
		<< "\", the tables say \"" << (FirstDifference < Expected.size() ? Expected[FirstDifference] : "<end>") << "\"";
	// Catches extra registry lines after the last table line, which the check above cannot see:
	// the loop has then already reached Expected.size().
	EXPECT_EQ(Dump.size(), Expected.size());
}

TEST_F(FKVTypesTest, ProfileClassIsASaveGameOfTheGamePackage)
{
	const UClass* ProfileClass = UKVProfile::StaticClass();
	EXPECT_TRUE(IsScriptPackageRegistered(TEXT("/Script/Korvanthel")));
	// The path is the package, a dot and the class name without its U prefix. The lookup by path
	// below must lead back to the same class object.
	EXPECT_EQ(ProfileClass->GetPathName(), FString(TEXT("/Script/Korvanthel.KVProfile")));
	EXPECT_EQ(ProfileClass->GetSuperClass(), USaveGame::StaticClass());
	EXPECT_EQ(UClass::FindByPath(TEXT("/Script/Korvanthel.KVProfile")), ProfileClass);
	EXPECT_FALSE(ProfileClass->IsAbstract());
}

// Only defaults that are not zero, false, empty or none; every other field, at any depth, must be exactly that.
const std::map<std::string, std::string> NonZeroDefaults = {
	{"KVLoadout.BalanceRevision", "1"},
	{"KVLoadout.ReferenceHeight", "200"},
	{"KVLoadout.ReferenceWidth", "90"},
	{"KVEnemyState.Wave", "-1"},
	{"KVEnemyState.Health", "60"},
	{"KVEnemyState.Cooldown", "1"},
	{"KVPropState.Objective", "-1"},
	{"KVPropState.Health", "100"},
	{"KVPropState.Active", "true"},
	{"KVShotState.Damage", "1"},
	{"KVShotState.Remaining", "1"},
	{"KVPlayerState.Health", "100"},
	{"KVPlayerState.DashDirection", "(1, 0, 0)"},
	{"KVPlayerState.Reactivations", "1"},
	{"KVRun.PreviewDesign", "-1"},
	{"KVRun.TrialScene", "-1"},
	{"KVRun.Seed", "1"},
	{"KVRun.LootSeed", "1"},
	{"KVRun.NextId", "1"},
	{"KVRun.Hazards", "1"},
	{"KVProfile.Format", "1"},
	{"KVProfile.BalanceVersion", "\"prototype-0.1\""},
	{"KVProfile.Sensitivity", "1"},
};

// Appends "<Structure>.<Field> = <text>" for each field, nested structures under their own structure's name.
void DumpDefaults(const UStruct& Owner, const void* Value, std::vector<std::string>& OutMismatches)
{
	for (const FProperty& Property : Owner.GetProperties())
	{
		// The key uses the name of the structure that declares the field, not the path to it.
		// Health inside KVRun's Player is therefore looked up as KVPlayerState.Health, and a
		// structure must have the same defaults wherever it is nested.
		const std::string Key =
			KVReflectionWalk::Utf8(Owner.GetName()) + "." + KVReflectionWalk::Utf8(Property.Name.ToString());
		// A nested structure is checked field by field in its own call and has no text of its own
		// to compare. Arrays are not entered; they are compared as a whole below.
		if (Property.GetKind() == EPropertyKind::Struct)
		{
			DumpDefaults(*Property.Value.GetStruct(), Property.GetValuePtr(Value), OutMismatches);
			continue;
		}
		const auto Found = NonZeroDefaults.find(Key);
		// A field absent from the table must hold the zero value of its kind, so a new field with
		// another default fails until it is listed.
		const std::string Expected =
			Found != NonZeroDefaults.end() ? Found->second : KVReflectionWalk::ZeroText(Property.GetKind());
		// Values are compared as text, so table entries must be spelled as FormatValue prints
		// them, such as "(1, 0, 0)" for a vector or with inner quotes for a string.
		const std::string Actual =
			KVReflectionWalk::FormatValue(Property.Value, Property.ArrayOps, Property.GetValuePtr(Value));
		// Nothing is added for a field that matches, so an empty list means that the whole
		// structure has its expected defaults.
		if (Actual != Expected)
		{
			OutMismatches.push_back(Key + " = " + Actual + ", expected " + Expected);
		}
	}
}

template <typename T>
void ExpectDefaults(std::vector<std::string>& OutMismatches)
{
	// Declared without braces on purpose of the check: empty braces could zero plain members first
	// and so hide one that has no initialiser.
	const T Value;
	DumpDefaults(*StaticStruct<T>(), &Value, OutMismatches);
}

TEST_F(FKVTypesTest, DefaultConstructionGivesTheTableDefaults)
{
	// Shared by all the calls below and compared once at the end, so one run reports every wrong
	// default together.
	std::vector<std::string> Mismatches;
	ExpectDefaults<FKVSlot>(Mismatches);
	ExpectDefaults<FKVLoadout>(Mismatches);
	ExpectDefaults<FKVPiece>(Mismatches);
	ExpectDefaults<FKVModCopy>(Mismatches);
	ExpectDefaults<FKVOrder>(Mismatches);
	ExpectDefaults<FKVChunk>(Mismatches);
	ExpectDefaults<FKVObjective>(Mismatches);
	ExpectDefaults<FKVEnemyState>(Mismatches);
	ExpectDefaults<FKVPropState>(Mismatches);
	ExpectDefaults<FKVHitRecord>(Mismatches);
	ExpectDefaults<FKVShotState>(Mismatches);
	ExpectDefaults<FKVPlayerState>(Mismatches);
	ExpectDefaults<FKVRun>(Mismatches);

	const UKVProfile* Profile = NewProfileObject(nullptr);
	ASSERT_NE(Profile, nullptr);
	DumpDefaults(*UKVProfile::StaticClass(), Profile, Mismatches);
	// These two members are not part of the reflected layout, so DumpDefaults does not reach them
	// and they are checked by hand.
	EXPECT_FALSE(Profile->bNameWireActive);
	EXPECT_EQ(Profile->NameWireCache.Num(), 0);

	EXPECT_EQ(Mismatches, std::vector<std::string>());
}

// The reflection's own construction (used when a structure is created while loading) gives the same defaults.
TEST_F(FKVTypesTest, ReflectedConstructionMatchesDefaultConstruction)
{
	for (const char* Name : StructureNames)
	{
		SCOPED_TRACE(Name);
		const UScriptStruct& Struct = StructNamed(Name);
		// Raw bytes, zeroed by the vector, with 64 to spare. Defaults such as the loadout's height
		// of 200 can thus come only from the Construct call.
		std::vector<uint8> Made(static_cast<size_t>(Struct.GetSizeBytes()) + 64);
		void* Memory = Made.data();
		Struct.GetOps().Construct(Memory);
		std::vector<std::string> Mismatches;
		DumpDefaults(Struct, Memory, Mismatches);
		// The vector knows nothing of the object in its bytes, so Destruct has to be paired with
		// Construct by hand to release strings and arrays. The result is checked afterwards from
		// the collected texts, which do not point into the object.
		Struct.GetOps().Destruct(Memory);
		EXPECT_EQ(Mismatches, std::vector<std::string>());
	}
}

// The same seed must give the same contents each time: the tests build an expected value and a
// source separately from seed 1 and treat them as equal.
template <typename T>
T Filled(int32 Seed)
{
	T Value;
	Fill(*StaticStruct<T>(), &Value, Seed);
	return Value;
}

// An empty list means equal. Returning the differences rather than a bool lets a failed check
// print the fields concerned.
template <typename T>
std::vector<std::string> DiffOf(const T& A, const T& B)
{
	return Differences(*StaticStruct<T>(), &A, &B);
}

TEST_F(FKVTypesTest, CopiesAreDeepAtEveryDepth)
{
	// Built separately from Source rather than copied from it, so it stays a sound reference even
	// if a copy were to share storage.
	const FKVRun Expected = Filled<FKVRun>(1);
	// Makes sure that the arrays inside arrays have elements; with empty ones a shallow copy would
	// go unnoticed.
	ASSERT_EQ(Expected.Loadout.Slots[2].Mods.Num(), 3);
	ASSERT_EQ(Expected.Shots[1].Hits.Num(), 3);
	ASSERT_EQ(Expected.Props[0].Resources.Num(), 3);

	FKVRun Source = Filled<FKVRun>(1);
	FKVRun Constructed(Source);
	// Default-constructed first and assigned on the next line, so that assignment is tested and
	// not the copy constructor again.
	FKVRun Assigned;
	Assigned = Source;
	EXPECT_EQ(DiffOf(Constructed, Expected), std::vector<std::string>());
	EXPECT_EQ(DiffOf(Assigned, Expected), std::vector<std::string>());

	// Every leaf of both copies is rewritten in place, nested arrays included; the source must not notice.
	Fill(*StaticStruct<FKVRun>(), &Constructed, 2);
	Fill(*StaticStruct<FKVRun>(), &Assigned, 2);
	EXPECT_EQ(DiffOf(Source, Expected), std::vector<std::string>());
	// Shows that seed 2 really changed the copy. Without that, the unchanged source above would
	// prove nothing.
	EXPECT_FALSE(DiffOf(Constructed, Expected).empty());

	// The reference makes the next line a self-assignment. An assignment that emptied its target
	// before copying would lose the contents here.
	FKVRun& SelfAlias = Source;
	Source = SelfAlias;
	EXPECT_EQ(DiffOf(Source, Expected), std::vector<std::string>());
}

// After a move: the target equals what the source held, the source keeps every scalar (nested ones and the
// player state included) and holds no text and no array anywhere.
template <typename T>
void ExpectMoveSemantics(const char* Name, T && (*Move)(T&))
{
	SCOPED_TRACE(Name);
	const T Expected = Filled<T>(1);
	T Source = Filled<T>(1);
	// Starts with other contents, so the move assignment has old text and arrays to replace rather
	// than an empty target.
	T Target = Filled<T>(2);
	Target = Move(Source);
	EXPECT_EQ(DiffOf(Target, Expected), std::vector<std::string>());

	std::vector<std::string> NonEmpty;
	// Reading the source after the move is intended: these types promise a definite state, empty
	// text and arrays with scalars kept, where the standard library promises only a valid one.
	KVReflectionWalk::CollectNonEmpty(*StaticStruct<T>(), &Source, Name, NonEmpty);
	EXPECT_EQ(NonEmpty, std::vector<std::string>());
	std::vector<std::string> ScalarChanges;
	KVReflectionWalk::CollectScalarDifferences(*StaticStruct<T>(), &Source, &Expected, Name, ScalarChanges);
	EXPECT_EQ(ScalarChanges, std::vector<std::string>());

	T Constructed(Move(Target));
	EXPECT_EQ(DiffOf(Constructed, Expected), std::vector<std::string>());
	// The earlier check does not end the function when it fails, so leftover entries must go
	// before the list is used for Target.
	NonEmpty.clear();
	KVReflectionWalk::CollectNonEmpty(*StaticStruct<T>(), &Target, Name, NonEmpty);
	EXPECT_EQ(NonEmpty, std::vector<std::string>());

	T& SelfAlias = Constructed;
	// A move onto itself must keep the contents; one that took the arrays and then cleared its
	// source would wipe the object.
	Constructed = Move(SelfAlias);
	EXPECT_EQ(DiffOf(Constructed, Expected), std::vector<std::string>());
}

// Only casts. The contents move when the assignment or constructor in ExpectMoveSemantics takes
// the result.
template <typename T>
T&& MoveOf(T& Value)
{
	return std::move(Value);
}

TEST_F(FKVTypesTest, MovesTransferTextAndArraysAndKeepScalars)
{
	ExpectMoveSemantics<FKVRun>("KVRun", &MoveOf<FKVRun>);
	ExpectMoveSemantics<FKVShotState>("KVShotState", &MoveOf<FKVShotState>);
}

TEST_F(FKVTypesTest, CopyHelpersReplaceTheTargetWithDeepCopies)
{
	const FKVLoadout Loadout = Filled<FKVLoadout>(1);
	// Seed 3 gives the target different slots at the start, so equality afterwards shows that they
	// were replaced and not added to.
	TArray<FKVSlot> Slots = Filled<FKVLoadout>(3).Slots;
	CopyToEmpty(Loadout.Slots, Slots);
	EXPECT_EQ(Slots, Loadout.Slots);
	// Changes one id in an array inside the copy. If the nested storage were shared, the source
	// would change with it and the two would still be equal.
	Slots[1].Mods[2] = FGuid();
	EXPECT_NE(Slots[1].Mods, Loadout.Slots[1].Mods);

	UKVProfile* Profile = NewProfileObject(nullptr);
	Fill(*UKVProfile::StaticClass(), Profile, 1);
	// Begins with one default piece, which must be gone afterwards, while Mods below begins empty.
	TArray<FKVPiece> Pieces = {FKVPiece()};
	CopyGuidRecordArray(Profile->Pieces, Pieces);
	EXPECT_EQ(Pieces, Profile->Pieces);
	TArray<FKVModCopy> Mods;
	CopyGuidRecordArray(Profile->Mods, Mods);
	EXPECT_EQ(Mods, Profile->Mods);
}

// First and Count describe a range in arrays of three elements, the size that Fill gives them.
struct FRangeCase
{
	const char* Name;
	int32 First;
	int32 Count;
	bool bExpectCopied;
};

// A range may start at the end if it is empty (3, 0), but 2 + 2 = 4 passes the three elements. In
// the last row 1 + 0x7fffffff does not fit in int32, so a bounds check on a wrapped sum could
// wrongly accept it.
const FRangeCase RangeCases[] = {
	{"Whole", 0, 3, true},
	{"Tail", 1, 2, true},
	{"Empty", 3, 0, true},
	{"PastEnd", 2, 2, false},
	{"NegativeFirst", -1, 1, false},
	{"NegativeCount", 0, -1, false},
	{"Overflowing", 1, 0x7fffffff, false},
};

TEST_F(FKVTypesTest, CopyConstructRangeCopiesInsideRangesAndRefusesOthers)
{
	const FKVRun Run = Filled<FKVRun>(1);
	const UKVProfile* Profile = []
	{
		UKVProfile* Made = NewProfileObject(nullptr);
		Fill(*UKVProfile::StaticClass(), Made, 1);
		return Made;
	}();
	for (const FRangeCase& Case : RangeCases)
	{
		SCOPED_TRACE(Case.Name);
		// The target begins with one element because the call appends: a copied range lands behind
		// it, and a refused one must leave the count at 1.
		TArray<FKVPropState> Props = {FKVPropState()};
		EXPECT_EQ(FKVPropState::CopyConstructRange(Run.Props, Case.First, Case.Count, Props), Case.bExpectCopied);
		TArray<FKVOrder> Orders = {FKVOrder()};
		EXPECT_EQ(FKVOrder::CopyConstructRange(Profile->Orders, Case.First, Case.Count, Orders), Case.bExpectCopied);
		const int32 Added = Case.bExpectCopied ? Case.Count : 0;
		// Fatal on purpose, as the loop below would read past the end if fewer elements had
		// arrived. For "Tail" it compares targets 1 and 2 with sources 1 and 2.
		ASSERT_EQ(Props.Num(), 1 + Added);
		ASSERT_EQ(Orders.Num(), 1 + Added);
		for (int32 Index = 0; Index < Added; ++Index)
		{
			EXPECT_EQ(Props[1 + Index], Run.Props[Case.First + Index]);
			EXPECT_EQ(Orders[1 + Index], Profile->Orders[Case.First + Index]);
		}
	}

	// A range taken from the target itself is read before the target grows.
	TArray<FKVPropState> Props = Run.Props;
	// Source and target are one array here. Growing it may move its storage, so elements read
	// after that through an old address would be lost. The three copies land at 3 to 5, so index 4
	// repeats element 1.
	ASSERT_TRUE(FKVPropState::CopyConstructRange(Props, 0, 3, Props));
	ASSERT_EQ(Props.Num(), 6);
	EXPECT_EQ(Props[4], Run.Props[1]);
	EXPECT_EQ(Props[5].Mods, Run.Props[2].Mods);
}
} // namespace
