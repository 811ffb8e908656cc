// The active-persistence check's expedition set-up and its six-state run: dense, flight, downed, protected,
// extraction and settled, each acted on after 1.5 s of its own, then saved, dropped, reloaded, compared and
// (but the last) resumed from the reloaded run. The enemies keep acting during the waits; the mech is healed every
// call unless it is down.

#include "Korvanthel/Automation/KVActivePersistenceCheck.h"

#include "Core/Logging.h"
#include "Core/MathUtility.h"
#include "Core/Paths.h"
#include "Core/PlatformTime.h"
#include "Engine/World.h"
#include "Movement/CharacterMovementComponent.h"

#include "Korvanthel/Actors/KVEnemy.h"
#include "Korvanthel/Actors/KVPawn.h"
#include "Korvanthel/Actors/KVProjectile.h"
#include "Korvanthel/Actors/KVProp.h"
#include "Korvanthel/Automation/KVCheckFixture.h"
#include "Korvanthel/Automation/KVHarness.h"
#include "Korvanthel/Automation/KVReportTests.h"
#include "Korvanthel/Data/KVProfile.h"
#include "Korvanthel/Data/KVProfileValidation.h"
#include "Korvanthel/Persistence/KVArsenal.h"
#include "Korvanthel/Persistence/KVGameInstance.h"
#include "Korvanthel/Persistence/KVProfileFingerprint.h"
#include "Korvanthel/World/KVGameMode.h"

namespace
{
using namespace KVActivePersistence;

constexpr float StateWaitSeconds = 1.5f;
constexpr double MillisecondsPerSecond = 1000.0;
// Largest gap allowed, in milliseconds, between the four phase times added up and LastSaveMs: a
// sum of 6.5 passes against 6.505 and fails against 6.52.
constexpr double PartitionToleranceMs = 0.01;
constexpr int32 ExtractionSector = 9;
constexpr int32 CouplerKind = 0;
constexpr int32 CoreKind = 1;
constexpr float LethalDamage = 100000.0f;
constexpr int32 ReportEdits = 4;
// Indexed by state number minus one, so state 1 is "dense" and state 6 is "settled". The order
// must follow the switch in RunStateStep, since these names go into the case names and the metrics
// rows.
constexpr const TCHAR* StateNames[] = {TEXT("dense"), TEXT("flight"), TEXT("downed"), TEXT("protected"),
	TEXT("extraction"), TEXT("settled")};
// Must equal the number of entries in StateNames, because RunStateStep clamps to it before
// indexing. It also marks the state that ends the run instead of resuming it.
constexpr int32 LastState = 6;
constexpr const TCHAR* RoundtripDetail =
	TEXT("All serialized object properties survive durable save/reload during the declared active state");

double MillisecondsSince(double StartSeconds)
{
	return (FPlatformTime::Seconds() - StartSeconds) * MillisecondsPerSecond;
}

// A point of sector Sector at the local offset (X, Y) in H, raised by RaiseCm.
FVector SectorPoint(const AKVGameMode& GameMode, int32 Sector, double XInH, double YInH, double RaiseCm)
{
	// Only X and Y are multiples of the height unit; RaiseCm is added as given, so a caller that
	// wants a scaled raise multiplies it itself. With H = 200, XInH = -4 becomes a local offset of
	// -800.
	const double H = GameMode.GetHeightUnit();
	return GameMode.GetSectorPoint(Sector, FVector(XInH * H, YInH * H, 0.0)) + FVector(0.0, 0.0, RaiseCm);
}

// Moves the mech to the sector's local point (XInH, 0), raised by half a height unit plus 8, which
// is 108 for H = 200. Without a mech it does nothing.
void PlaceMech(AKVGameMode& GameMode, int32 Sector, double XInH)
{
	if (GameMode.Robot == nullptr)
	{
		return;
	}
	const double H = GameMode.GetHeightUnit();
	GameMode.Robot->SetActorLocation(SectorPoint(GameMode, Sector, XInH, 0.0, 0.5 * H + 8.0));
	if (UCharacterMovementComponent* const Movement = GameMode.Robot->GetCharacterMovement())
	{
		// Velocity from before the move would otherwise carry the mech away from its new place.
		Movement->StopMovementImmediately();
	}
}

float MaxHealthOf(const AKVPawn& Mech)
{
	return Mech.Stats.Stats[EKVMechStat::Health];
}

// State 2: one mech shot resolved twice on the first listed enemy.
void RunFlight(AKVGameMode& GameMode, FKVRun& Run)
{
	AKVEnemy* const Target = GameMode.Enemies.Num() > 0 ? GameMode.Enemies[0] : nullptr;
	if (!IsValid(Target) || GameMode.Robot == nullptr)
	{
		// A missing precondition is still recorded as a failed case under the same name, so the
		// results show the row instead of silently lacking it.
		GameMode.RecordCase(TEXT("active_projectile_no_repeat"), false,
			TEXT("Missing record: the run has no first enemy (or no mech); no projectile resolved"));
		return;
	}
	FKVShotState Record;
	// The id comes from the run's own counter, which is advanced and saved with the run, so later
	// records do not get the same number.
	Record.Id = Run.NextId++;
	Record.Behavior = 1;
	Record.Damage = ShotDamage;
	Record.Remaining = 30.0f;
	// The start point need not lead to the target: ResolveHit is called directly below, and no
	// flight is simulated.
	Record.Location = GameMode.Robot->GetActorLocation() + FVector(0.0, 0.0, 2.0 * GameMode.GetHeightUnit());
	AKVProjectile* const Shot = GameMode.SpawnProjectile(Record);
	bool bPass = false;
	if (Shot != nullptr)
	{
		const float Before = Target->State.Health;
		(void)Shot->ResolveHit(Target, Target->GetActorLocation());
		const float AfterFirst = Target->State.Health;
		(void)Shot->ResolveHit(Target, Target->GetActorLocation());
		const float AfterSecond = Target->State.Health;
		// Three readings tell a single hit from a repeated one: health going 100, 60, 60 passes,
		// 100, 60, 20 fails as a repeat, and 100, 100, 100 fails because nothing landed. The shot
		// must also have remembered whom it hit.
		bPass = AfterFirst < Before && AfterSecond == AfterFirst && Shot->State.Hits.Num() > 0;
	}
	GameMode.RecordCase(TEXT("active_projectile_no_repeat"), bPass,
		TEXT("Actual projectile impact applies damage once and retains hit IDs"));
}

// State 3 goes through the mech's own ReceiveDamage and OnRevivePressed instead of setting flags,
// then requires that it is down, reviving and holding none of the fire, aim or sprint inputs. The
// mech is left down on purpose: RunStateStep does not heal it in that condition, and RunProtected
// puts it back up.
void RunDowned(AKVGameMode& GameMode)
{
	AKVPawn* const Mech = GameMode.Robot;
	bool bPass = false;
	if (Mech != nullptr)
	{
		// Cleared first so that protection left over from earlier play has no say in the hit.
		Mech->State.Protection = 0.0f;
		Mech->ReceiveDamage(LethalDamage, 0, FVector(0.0, 0.0, 0.0));
		Mech->OnRevivePressed();
		bPass = Mech->State.Downed && Mech->State.Reviving && !Mech->bFireHeld && !Mech->bAiming && !Mech->bSprinting;
	}
	GameMode.RecordCase(TEXT("active_down_clears_inputs"), bPass,
		TEXT("Lethal production damage and reactivation entry with large orders"));
}

// Coupler and core are built from this one record and differ only in Id and Kind. Sharing
// Objective -1 and Index 0 is what pairs them, so changing either value for one kind alone would
// break the case in RunProtected.
FKVPropState MakeProtectedProp(AKVGameMode& GameMode, FKVRun& Run, int32 Kind)
{
	FKVPropState Record;
	Record.Id = Run.NextId++;
	Record.Kind = Kind;
	Record.Objective = -1;
	Record.Index = 0;
	Record.Health = 100.0f;
	Record.Active = true;
	Record.Location = SectorPoint(GameMode, SetUpSector, 5.0, 5.0, 0.4 * GameMode.GetHeightUnit());
	return Record;
}

// State 4 first undoes the downed state left by state 3, then spawns a coupler and a core and hits
// the core while both are present.
void RunProtected(AKVGameMode& GameMode, FKVRun& Run)
{
	if (AKVPawn* const Mech = GameMode.Robot)
	{
		Mech->State.Downed = false;
		Mech->State.Reviving = false;
		Mech->State.Health = MaxHealthOf(*Mech);
		// A fixed count keeps the saved value independent of how far the reactivation got during
		// the wait.
		Mech->State.Reactivations = 1;
	}
	(void)GameMode.SpawnProp(MakeProtectedProp(GameMode, Run, CouplerKind));
	AKVProp* const Core = GameMode.SpawnProp(MakeProtectedProp(GameMode, Run, CoreKind));
	bool bPass = false;
	if (Core != nullptr)
	{
		Core->ReceiveDamage(ShotDamage);
		// The comparison is exact and relies on the 100 health given in MakeProtectedProp; the two
		// numbers must change together.
		bPass = Core->State.Health == 100.0f && !Core->State.Used;
	}
	GameMode.RecordCase(TEXT("active_core_protected"), bPass,
		TEXT("Real protected core remains immune while a matching coupler is live"));
}

// State 5 writes the end of an expedition straight into the run instead of playing it: final
// stage, finished objectives, known loot and mods, and the mech in the extraction sector. The loot
// then passes through a save and reload before RunSettlement banks it in state 6.
void RunExtraction(AKVGameMode& GameMode, FKVRun& Run)
{
	Run.Stage = AKVGameMode::ExtractionStage;
	for (FKVObjective& Objective : Run.Objectives)
	{
		Objective.Complete = true;
		Objective.FinishedAt = Run.Elapsed;
	}
	// Six different amounts, so a swapped or doubled entry shows up in the bank. The length must
	// equal ExpectedBankEntries, or RunSettlement fails.
	Run.Loot = {1, 2, 3, 4, 5, 6};
	Run.Mods = {0, 5, 8};
	PlaceMech(GameMode, ExtractionSector, 0.0);
}

// State 6: the settlement and its refused repeat; true when each resource rose by exactly its loot entry.
bool RunSettlement(UKVGameInstance& Running)
{
	UKVProfile* const Profile = Running.Profile.Get();
	if (Profile == nullptr)
	{
		return false;
	}
	// Both arrays are copied by value before settling, because ResolveRun works on the same
	// profile and the comparison needs the earlier figures.
	const TArray<int32> Resources = Profile->Resources;
	const TArray<int32> Loot = Profile->Run.Loot;
	const bool bFirst = Running.ResolveRun(true, FKVArsenal::ExtractedResolution);
	const bool bSecond = Running.ResolveRun(true, FKVArsenal::ExtractedResolution);
	// The profile is fetched again after settling, and all three lengths are checked before the
	// loop, so indexing stays in range whatever the settlement left behind.
	bool bBanked = Running.Profile.Get() != nullptr && Running.Profile->Resources.Num() == ExpectedBankEntries
		&& Resources.Num() == ExpectedBankEntries && Loot.Num() == ExpectedBankEntries;
	for (int32 Index = 0; bBanked && Index < ExpectedBankEntries; ++Index)
	{
		// With the loot from state 5, index 2 holds 3, so a resource that stood at 40 must now be
		// exactly 43.
		bBanked = Running.Profile->Resources[Index] == Resources[Index] + Loot[Index];
	}
	return bFirst && !bSecond && bBanked;
}

// Tries to collect the orders by index and passes only when each attempt is refused, since a
// success would mean an already finished delivery was paid out again.
bool NoOldDeliveries(UKVGameInstance& Running)
{
	bool bNone = true;
	for (int32 Index = 0; Index < CollectedOrderIndices; ++Index)
	{
		// The call stands left of the && so that the remaining indices are still tried after one
		// has failed.
		bNone = !Running.CollectOrder(Index) && bNone;
	}
	return bNone;
}

// One report-cache edit, saved; true when the report's order snapshot equals the profile's orders field by field.
bool ReportMatchesOrders(UKVGameInstance& Running)
{
	// Reached only after a successful edit and save, both of which needed a running profile, so
	// the pointer is not tested here.
	const UKVProfile* const Profile = Running.Profile.Get();
	const FString Path = KVReportTests::ReportPathForRun(Running);
	if (Path.IsEmpty())
	{
		return false;
	}
	const TSharedPtr<FJsonObject> Report = ReadJsonFile(Path);
	const FJsonValueArray* Entries = nullptr;
	// Equal counts are required first, which lets the loop use one index for both lists. Entries
	// points into Report, so Report has to outlive the loop.
	if (!Report.IsValid() || !Report->TryGetArrayField(TEXT("profileOrdersAtSnapshot"), Entries)
		|| Entries->Num() != Profile->Orders.Num())
	{
		return false;
	}
	for (int32 Index = 0; Index < Entries->Num(); ++Index)
	{
		const FKVOrder& Order = Profile->Orders[Index];
		TSharedPtr<FJsonObject> Entry;
		FString Id;
		int32 Design = 0;
		double StartUtc = 0.0;
		double EndUtc = 0.0;
		bool bDelivered = false;
		bool bCancelled = false;
		// A field that is absent or of the wrong type fails the comparison; the defaults above are
		// never compared in its place.
		if (!(*Entries)[Index].IsValid() || !(*Entries)[Index]->TryGetObject(Entry)
			|| !Entry->TryGetStringField(TEXT("id"), Id) || !Entry->TryGetInt32Field(TEXT("design"), Design)
			|| !Entry->TryGetNumberField(TEXT("startUtc"), StartUtc)
			|| !Entry->TryGetNumberField(TEXT("endUtc"), EndUtc)
			|| !Entry->TryGetBoolField(TEXT("delivered"), bDelivered)
			|| !Entry->TryGetBoolField(TEXT("cancelled"), bCancelled))
		{
			return false;
		}
		// Only the id ignores case, as its text form may differ in that alone. The times are
		// compared exactly, so the report must write them without rounding.
		if (!Id.Equals(Order.Id.ToString(), ESearchCase::IgnoreCase) || Design != Order.Design
			|| StartUtc != Order.StartUtc || EndUtc != Order.EndUtc || bDelivered != Order.Delivered
			|| bCancelled != Order.Cancelled)
		{
			return false;
		}
	}
	return true;
}

// The four edits of the orders: each applies only when the orders it names exist (a short history fails the
// edit instead of reaching past the end).
bool ApplyReportEdit(UKVProfile& Profile, int32 Edit)
{
	// The edits build on one another. Orders A, B, C, D become A, B with an earlier end, C, D;
	// then B, A, C, D; then C is cancelled; then D is removed. At least three orders are needed
	// for all four to apply.
	TArray<FKVOrder>& Orders = Profile.Orders;
	switch (Edit)
	{
		case 0:
			if (Orders.Num() < 2)
			{
				return false;
			}
			Orders[1].EndUtc -= 1.0;
			return true;
		case 1:
			if (Orders.Num() < 2)
			{
				return false;
			}
			// The set of orders stays the same and only their positions change, which a cache
			// keyed on count or content sums would miss.
			Orders.Swap(0, 1);
			return true;
		case 2:
			if (Orders.Num() < 3)
			{
				return false;
			}
			Orders[2].Delivered = false;
			Orders[2].Cancelled = true;
			return true;
		default:
			if (Orders.Num() < 1)
			{
				return false;
			}
			Orders.RemoveAt(Orders.Num() - 1);
			return true;
	}
}

// Applies the four edits one by one, saving and comparing after each, so a report left over from
// an earlier edit is caught at once. The rebuild counter must also rise by at least one per edit:
// from 7 to 11 or more.
void RunReportCacheCase(AKVGameMode& GameMode, UKVGameInstance& Running)
{
	const int32 RebuildsBefore = Running.OrdersReportRebuilds();
	bool bAllRight = true;
	for (int32 Edit = 0; Edit < ReportEdits; ++Edit)
	{
		UKVProfile* const Profile = Running.Profile.Get();
		const bool bEdited = Profile != nullptr && ApplyReportEdit(*Profile, Edit);
		const bool bSaved = bEdited && Running.SaveProfile(true);
		// A failed save skips the comparison, while bAllRight stands last so that a failure does
		// not stop the later edits from being tested.
		bAllRight = bSaved && ReportMatchesOrders(Running) && bAllRight;
	}
	GameMode.RecordCase(TEXT("active_report_cache_exact"),
		bAllRight && Running.OrdersReportRebuilds() - RebuildsBefore >= ReportEdits,
		TEXT("Complete order fields stay exact after edits, reorder, cancellation and removal; no stale cached "
			 "history"));
}

// The caller measures the frame and total times; the four phase times are read from the game
// instance as they stand when the row is built. Without a profile the order count is written as 0.
TSharedPtr<FJsonObject> MakeSaveRow(const TCHAR* State, const UKVGameInstance& Running, double FrameBeforeSaveMs,
	double SnapshotAndSaveMs)
{
	const TSharedPtr<FJsonObject> Row = MakeShared<FJsonObject>();
	Row->SetStringField(TEXT("state"), State);
	Row->SetNumberField(TEXT("orders"), Running.Profile.Get() != nullptr ? Running.Profile->Orders.Num() : 0);
	Row->SetNumberField(TEXT("frameBeforeSaveMs"), FrameBeforeSaveMs);
	Row->SetNumberField(TEXT("snapshotAndSaveMs"), SnapshotAndSaveMs);
	Row->SetNumberField(TEXT("validationMs"), Running.LastValidationMs);
	Row->SetNumberField(TEXT("serializationMs"), Running.LastSerializationMs);
	Row->SetNumberField(TEXT("publicationMs"), Running.LastPublicationMs);
	Row->SetNumberField(TEXT("reportMs"), Running.LastReportMs);
	return Row;
}

// Runs once, after the last state, when ActiveSaveRows has gathered the rows added by the state
// steps.
void WriteMetrics(AKVGameMode& GameMode)
{
	const TSharedPtr<FJsonObject> Metrics = MakeShared<FJsonObject>();
	Metrics->SetArrayField(TEXT("saves"), GameMode.ActiveSaveRows);
	Metrics->SetBoolField(TEXT("syntheticSurvivalNotHumanBalance"), true);
	WriteJsonFile(FPaths::Combine(GameMode.GetEvidenceFolder(), MetricsFileName), Metrics);
}
} // namespace

namespace KVActivePersistence
{
// Builds a repeatable start: a large order history, a fixed seed and objective cycle, and a chosen
// crowd in place of the enemies the deployment brought. Returns false when the profile is missing,
// the expedition does not start or the first save fails.
bool RunSetUp(AKVGameMode& GameMode, const FParameters& Parameters)
{
	KVCheckFixture::SettleAndBuildBase(GameMode);
	UKVGameInstance* const Running = GameMode.GetRunningGameInstance();
	if (Running == nullptr || Running->Profile.Get() == nullptr)
	{
		UE_LOG(LogTemp, Warning, TEXT("Active persistence set-up: no running profile"));
		return false;
	}
	// Added before the expedition and the first save, so the later saves and reloads carry the
	// large history too.
	Running->Profile->AddSyntheticLargeState(Parameters.LargeOrders);
	GameMode.ContractSeed = ContractSeed;
	Running->PriorityObjectiveCycle = 0;
	if (!GameMode.StartExpedition(false, -1))
	{
		UE_LOG(LogTemp, Warning, TEXT("Active persistence set-up: the expedition did not start: %s"), *Running->Notice);
		return false;
	}
	for (AKVEnemy* const Enemy : GameMode.Enemies)
	{
		if (IsValid(Enemy))
		{
			Enemy->Destroy();
		}
	}
	// The list is emptied as well, so that the first entry, which state 2 shoots at, is one of the
	// enemies spawned below.
	GameMode.Enemies.Empty();
	PlaceMech(GameMode, SetUpSector, -4.0);

	FKVRun& Run = Running->Profile->Run;
	const double H = GameMode.GetHeightUnit();
	for (int32 Index = 0; Index < EnemyCount; ++Index)
	{
		FKVEnemyState Record;
		Record.Id = Run.NextId++;
		// Kinds repeat from 0 to 4 while the places form rows of three, one height unit apart.
		// Index 7 gives kind 2 at local (1, 1); index 0 gives kind 0 at (0, -1).
		Record.Kind = Index % 5;
		Record.Room = SetUpSector;
		Record.Health = EnemyHealth;
		Record.Location = SectorPoint(GameMode, SetUpSector, static_cast<double>(Index % 3),
			static_cast<double>(Index / 3 - 1), 0.4 * H + 8.0);
		(void)GameMode.SpawnEnemy(Record);
	}
	return GameMode.SaveRun(true);
}

// Called repeatedly, with TestPhase as the state number and TestClock as the time spent in it.
// Until the wait is over a call only heals; the call that passes it does the state's action, save,
// reload and comparison in one go.
void RunStateStep(AKVGameMode& GameMode, const FParameters& Parameters, double FrameBeforeSaveMs)
{
	UKVGameInstance* const Running = GameMode.GetRunningGameInstance();
	AKVPawn* const Mech = GameMode.Robot;
	if (Mech != nullptr && !Mech->State.Downed)
	{
		Mech->State.Health = MaxHealthOf(*Mech);
	}
	if (GameMode.TestClock < StateWaitSeconds || Running == nullptr)
	{
		return;
	}
	const int32 State = GameMode.TestPhase;
	// The clamp keeps the index within the table for any phase number: 0 would be reported as
	// "dense" and 9 as "settled".
	const TCHAR* const StateName = StateNames[FMath::Clamp(State, 1, LastState) - 1];
	UKVProfile* const Profile = Running->Profile.Get();
	bool bExtractionRight = false;
	if (Profile != nullptr)
	{
		switch (State)
		{
			case 2:
				RunFlight(GameMode, Profile->Run);
				break;
			case 3:
				RunDowned(GameMode);
				break;
			case 4:
				RunProtected(GameMode, Profile->Run);
				break;
			case 5:
				RunExtraction(GameMode, Profile->Run);
				break;
			case LastState:
				bExtractionRight = RunSettlement(*Running);
				break;
			// State 1 has no action of its own; the crowd that has been fighting since the set-up
			// is what gets saved.
			default:
				break;
		}
	}

	const double SaveStart = FPlatformTime::Seconds();
	// Asked after the state's action, because the settlement can end the run. An active run goes
	// through SaveRun, otherwise the profile alone is saved.
	const bool bRunActive = Running->Profile.Get() != nullptr && Running->Profile->Run.Active;
	(void)(bRunActive ? GameMode.SaveRun(true) : Running->SaveProfile(true));
	const double SnapshotAndSaveMs = MillisecondsSince(SaveStart);

	// Taken after the save, so that whatever the save itself wrote into the profile is part of the
	// comparison.
	const FString Saved = ProfileFingerprint(Running->Profile.Get(), &GameMode);
	// Dropping the profile forces the comparison to use what LoadProfile brings back. The local
	// Profile pointer must not be used from here on.
	Running->Profile = nullptr;
	const bool bLoaded = Running->LoadProfile();
	FString Message;
	const bool bRoundtrip = bLoaded && !Running->bSaveBlocked
		&& ProfileFingerprint(Running->Profile.Get(), &GameMode).Equals(Saved, ESearchCase::IgnoreCase)
		&& ValidateProfileStructure(Running->Profile.Get(), Message);
	GameMode.RecordCase(FString(TEXT("active_roundtrip_")) + StateName, bRoundtrip, RoundtripDetail);
	GameMode.ActiveSaveRows.Add(
		FJsonValue::MakeObject(MakeSaveRow(StateName, *Running, FrameBeforeSaveMs, SnapshotAndSaveMs)));

	if (State < LastState)
	{
		GameMode.ResumeExpedition();
		GameMode.TestPhase = State + 1;
		// Restarting the clock gives the next state its full wait in the world rebuilt from the
		// reloaded run.
		GameMode.TestClock = 0.0f;
		return;
	}
	// Must be read before RunReportCacheCase, whose own saves would replace these timings.
	const double PhaseSumMs =
		Running->LastValidationMs + Running->LastSerializationMs + Running->LastPublicationMs + Running->LastReportMs;
	GameMode.RecordCase(TEXT("active_save_partition"),
		FMath::Abs(PhaseSumMs - Running->LastSaveMs) < PartitionToleranceMs,
		TEXT("All four native phases sum to the completed save"));
	// Comes before the report edits, which change the end time and delivery flags of orders and
	// would disturb this test. If the settlement failed, no collection is attempted.
	GameMode.RecordCase(TEXT("active_rewards_and_orders_once"), bExtractionRight && NoOldDeliveries(*Running),
		TEXT("One extraction and no historical delivery replay after six large-state reloads"));
	RunReportCacheCase(GameMode, *Running);
	WriteMetrics(GameMode);
	Finish(GameMode, Parameters.Phase);
}
} // namespace KVActivePersistence
