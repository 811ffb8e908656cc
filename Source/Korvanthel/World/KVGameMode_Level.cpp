/*
 * Builds the playable part of a run: sector slabs with their cover, objective props, enemies, the
 * guardian, and the small training scenes. BuildExpedition clears the world, lays out scenery from
 * the run's chunks, and then either respawns saved records or generates new ones with the run's
 * seed. Sector offsets become world positions through GetSectorPoint, and most lengths scale with
 * the height unit H, which is read after ApplyBuild. SpawnEnemy adds its actor to Enemies, the
 * list SummonGuardianEscort checks before it sends help. New records take their ids from the
 * shared counter Run.NextId.
 */
#include "Korvanthel/World/KVGameMode.h"

#include "Core/Logging.h"
#include "Core/MathUtility.h"
#include "Engine/StaticMeshComponent.h"
#include "Engine/World.h"

#include "Korvanthel/Actors/KVEnemy.h"
#include "Korvanthel/Actors/KVPawn.h"
#include "Korvanthel/Actors/KVProjectile.h"
#include "Korvanthel/Actors/KVProp.h"
#include "Korvanthel/Actors/KVShapes.h"
#include "Korvanthel/Data/KVCatalogue.h"
#include "Korvanthel/Persistence/KVGameInstance.h"
#include "Korvanthel/World/KVRelayTexts.h"
#include "Korvanthel/World/KVRoute.h"

namespace
{
constexpr int32 FirstSector = 0;
constexpr int32 ExtractionSector = 9;
constexpr int32 GuardianSector = 8;
constexpr int32 SideSectorStart = 10;
constexpr int32 ObjectiveCount = 3;
constexpr int32 EnemyKindCycle = 5; // kinds 0..4; the guardian is never drawn
constexpr double SlabLengthInH = 16.0;
constexpr double SlabExtraCm = 6.0;
constexpr double SlabThicknessCm = 60.0;
// Half the slab thickness, so the top of a flat slab lies at the height of its chunk's centre.
constexpr double SlabDropCm = 30.0;
constexpr double CornerInH = 4.0;
constexpr double CanopyThicknessCm = 70.0;
constexpr double CubeSizeToScale = 0.01;
constexpr float LevelStatusSeconds = 7.0f;
constexpr float TrainingGuardianHealth = 400.0f;
constexpr float EscortRaiseCm = 10.0f;
constexpr float TrainingHoldCooldownSeconds = 3600.0f; // still targets: they never attack
constexpr float TrainingFightCooldownSeconds = 2.0f;

const FLinearColor SlabColors[3] = {FLinearColor(0.12f, 0.18f, 0.18f, 1.0f), FLinearColor(0.15f, 0.19f, 0.23f, 1.0f),
	FLinearColor(0.2f, 0.22f, 0.2f, 1.0f)};
const FLinearColor CoverColor(0.22f, 0.29f, 0.27f, 1.0f);
const FLinearColor PoleColor(0.08f, 0.15f, 0.12f, 1.0f);
const FLinearColor CanopyColor(0.09f, 0.13f, 0.16f, 1.0f);
const FLinearColor PanelColor(0.13f, 0.21f, 0.23f, 1.0f);
const FLinearColor FamilyCoverColor(0.25f, 0.32f, 0.33f, 1.0f);
const FLinearColor PostColor(0.3f, 0.34f, 0.2f, 1.0f);
const FLinearColor BeamColor(0.8f, 0.52f, 0.12f, 1.0f);
const FLinearColor BeaconColor(0.1f, 0.6f, 0.65f, 1.0f);
const FLinearColor TrainingFloorColor(0.13f, 0.19f, 0.21f, 1.0f);
const FLinearColor TrainingWallColor(0.25f, 0.33f, 0.35f, 1.0f);
const FLinearColor TrainingBlockColor(0.24f, 0.34f, 0.35f, 1.0f);

// The enemy kinds of each family from revision 2 on, three per family.
constexpr int32 FamilyEnemyKinds[EKVObjectiveFamily::Num][3] = {
	{0, 3, 1}, // Destruccion
	{0, 1, 3}, // Defensa
	{1, 4, 0}, // Control
	{0, 2, 1}, // Transporte
	{2, 0, 3}, // Exploracion
	{2, 1, 4}, // Supervivencia
};

// The two family covers of an objective sector: offsets and sizes in H.
struct FFamilyCovers
{
	double First[2];
	double Second[2];
	double FirstSize[2];
	double SecondSize[2];
};
// Rows are picked by the family value, so they must stay in the same order as the table of kinds
// above. The first row puts two covers of 0.6 by 3 H at (-1.5, -1.7) H and (1.5, 1.7) H.
constexpr FFamilyCovers FamilyCoverTable[EKVObjectiveFamily::Num] = {
	{{-1.5, -1.7}, {1.5, 1.7}, {0.6, 3.0}, {0.6, 3.0}},
	{{-2.0, 0.0}, {2.0, 0.0}, {0.5, 2.0}, {0.5, 2.0}},
	{{0.0, -2.0}, {0.0, 2.0}, {2.0, 0.5}, {2.0, 0.5}},
	{{-1.8, -3.0}, {1.8, -3.0}, {1.2, 1.0}, {1.2, 1.0}},
	{{-2.0, -2.0}, {2.0, 2.0}, {2.0, 0.5}, {0.5, 2.0}},
	{{-2.5, -1.8}, {2.5, 1.8}, {0.6, 2.0}, {0.6, 2.0}},
};

// A remainder that is never negative: every kind formula stays in 0..Divisor - 1 whatever the seed's sign.
int32 PositiveModulo(int64 Value, int32 Divisor)
{
	// The sign of a C++ remainder follows the dividend: -7 % 5 is -2, and adding 5 gives 3.
	const int64 Remainder = Value % Divisor;
	return static_cast<int32>(Remainder < 0 ? Remainder + Divisor : Remainder);
}

// The families listed here get three waves of three enemies in BuildExpedition; the others get
// four enemies without a wave.
bool IsWaveFamily(int32 Family)
{
	return Family == EKVObjectiveFamily::Defense || Family == EKVObjectiveFamily::Control
		|| Family == EKVObjectiveFamily::Survival;
}

// Variant 1 turns harriers into riflemen and variant 2 does the reverse, so the number of enemies
// stays the same. Other variants and kinds pass through unchanged.
int32 SwapKindForVariant(int32 Kind, int32 RouteVariant)
{
	if (RouteVariant == 1 && Kind == EKVEnemyKind::CatwalkHarrier)
	{
		return EKVEnemyKind::RelayRifleman;
	}
	if (RouteVariant == 2 && Kind == EKVEnemyKind::RelayRifleman)
	{
		return EKVEnemyKind::CatwalkHarrier;
	}
	return Kind;
}

FVector Raised(const FVector& Point, double Cm)
{
	return Point + FVector(0.0, 0.0, Cm);
}
} // namespace

FVector AKVGameMode::GetSectorPoint(int32 Sector, const FVector& Offset) const
{
	const TArray<FKVChunk>* Chunks = GI != nullptr && GI->Profile != nullptr ? &GI->Profile->Run.Chunks : nullptr;
	// An empty list is handled first, because the clamp below would have no valid index to offer.
	// The fallback is the plain offset at height zero.
	if (Chunks == nullptr || Chunks->Num() == 0)
	{
		UE_LOG(LogTemp, Warning, TEXT("GetSectorPoint: sector %d asked for a run without sectors"), Sector);
		return FVector(Offset.X, Offset.Y, 0.0);
	}
	int32 Index = Sector;
	if (!Chunks->IsValidIndex(Sector))
	{
		// With 12 chunks, sector 14 becomes 11 and sector -1 becomes 0, so a wrong index still
		// gives a point on the route.
		Index = FMath::Clamp(Sector, 0, Chunks->Num() - 1);
		UE_LOG(LogTemp, Warning, TEXT("GetSectorPoint: sector %d is outside the %d sectors; sector %d used"), Sector,
			Chunks->Num(), Index);
	}
	return GetChunkFloorPoint((*Chunks)[Index], Offset.X, Offset.Y);
}

FVector AKVGameMode::GetObjectivePoint(int32 ObjectiveIndex) const
{
	// Objectives 0, 1 and 2 stand in sectors 2, 4 and 6.
	return GetSectorPoint(2 * ObjectiveIndex + 2, FVector::ZeroVector);
}

// Offsets and sizes arrive in centimetres, already multiplied by H. The caller must have made sure
// that GI and its profile exist, as BuildExpedition does.
AActor* AKVGameMode::PlaceVariantCover(int32 Sector, double OffsetX, double OffsetY, double SizeX, double SizeY,
	bool bTag)
{
	const double H = GetHeightUnit();
	const TArray<FKVChunk>& Chunks = GI->Profile->Run.Chunks;
	const double Yaw = Chunks.IsValidIndex(Sector) ? Chunks[Sector].Yaw : 0.0;
	// Raising the centre by half of the 0.9 H height stands the cover on the floor, and the yaw
	// turns it with its sector.
	AActor* Cover = SpawnBlock(Raised(GetSectorPoint(Sector, FVector(OffsetX, OffsetY, 0.0)), 0.45 * H),
		FVector(SizeX, SizeY, 0.9 * H), FamilyCoverColor, FRotator(0.0, Yaw, 0.0), true);
	if (Cover != nullptr && bTag)
	{
		Cover->Tags.Add(FName(VariantCoverTag));
	}
	return Cover;
}

// Returns null after logging when no actor could be spawned, so no null entry reaches Enemies from
// here.
AKVEnemy* AKVGameMode::SpawnEnemy(const FKVEnemyState& Record)
{
	UWorld* World = GetWorld();
	// The world always spawns, whatever the new actor overlaps; the record's place is kept as it is.
	AKVEnemy* Enemy = World != nullptr ? World->SpawnActor<AKVEnemy>(Record.Location, Record.Rotation) : nullptr;
	if (Enemy == nullptr)
	{
		UE_LOG(LogTemp, Error, TEXT("The game mode could not spawn enemy %d"), Record.Id);
		return nullptr;
	}
	Enemy->ApplyEnemyState(Record);
	Enemies.Add(Enemy);
	return Enemy;
}

void AKVGameMode::BuildExpedition(bool bRestore)
{
	if (GI == nullptr || GI->Profile == nullptr || Robot == nullptr)
	{
		return;
	}
	FKVRun& Run = GI->Profile->Run;
	// A lab run with a scene number of 0 or more is a training scene. A lab run with a negative
	// number gets the whole expedition, with a training value for the guardian's health.
	if (Run.Lab && Run.TrialScene >= 0)
	{
		BuildTrainingScene(bRestore);
		return;
	}
	ClearWorld();
	bInBase = false;
	Robot->ApplyBuild(Run.Loadout, GI->Profile->Mods);
	const double H = GetHeightUnit();
	// The seed repeats a layout only while the draws keep their order: one for each generated
	// enemy and, from revision 2 on, one for each exploration objective. An added draw would shift
	// the ones after it.
	FRandomStream Layout(Run.Seed);
	const int32 Revision = Run.Loadout.BalanceRevision;

	for (int32 Sector = 0; Sector < Run.Chunks.Num(); ++Sector)
	{
		const FKVChunk Chunk = Run.Chunks[Sector];
		const bool bFlat = Chunk.Slope == 0.0f;
		const bool bDressed = bFlat && Sector != FirstSector && Sector != ExtractionSector;
		const FRotator SectorYaw(0.0, Chunk.Yaw, 0.0);
		const double SlabWidth = SlabLengthInH * H + SlabExtraCm;
		// A tilted slab covers less ground, so its length is divided by the cosine. At 30 degrees
		// it grows by about 15 percent and still spans SlabWidth horizontally.
		const double SlabLength =
			bFlat ? SlabWidth : SlabWidth / FMath::Cos(FMath::DegreesToRadians(static_cast<double>(Chunk.Slope)));
		SpawnBlock(Raised(Chunk.Center, -SlabDropCm), FVector(SlabLength, SlabWidth, SlabThicknessCm),
			SlabColors[FMath::Clamp(Chunk.Style, 0, 2)], FRotator(Chunk.Slope, Chunk.Yaw, 0.0), true);

		if (bDressed)
		{
			const double Corners[4][2] = {{-CornerInH, CornerInH}, {-CornerInH, -CornerInH}, {CornerInH, CornerInH},
				{CornerInH, -CornerInH}};
			for (const auto& Corner : Corners)
			{
				const FVector Point = GetSectorPoint(Sector, FVector(Corner[0] * H, Corner[1] * H, 0.0));
				SpawnBlock(Raised(Point, 0.5 * H), FVector(1.3 * H, 0.8 * H, H), CoverColor, FRotator::ZeroRotator,
					true);
				// The pole stands clear of the corner block: its 0.8 H offset in Y lies beyond the
				// block's half depth of 0.4 H. The offset follows the world axes even in a turned
				// sector.
				SpawnBlock(Point + FVector(0.7 * H, 0.8 * H, 1.5 * H), FVector(0.16 * H, 0.16 * H, 3.0 * H), PoleColor,
					FRotator::ZeroRotator, true);
			}
		}
		if (bDressed && Chunk.Style == 1)
		{
			SpawnBlock(Raised(Chunk.Center, 5.0 * H), FVector(16.0 * H, 16.0 * H, CanopyThicknessCm), CanopyColor,
				FRotator::ZeroRotator, true);
			// Each side gets two panels 5 H long, centred 5.5 H from its middle. They cover 3 H to
			// 8 H, which leaves an opening of 6 H in the centre.
			for (const double A : {-1.0, 1.0})
			{
				for (const double B : {-1.0, 1.0})
				{
					SpawnBlock(Chunk.Center + FVector(7.9 * A * H, 5.5 * B * H, 2.5 * H),
						FVector(0.15 * H, 5.0 * H, 5.0 * H), PanelColor, FRotator::ZeroRotator, true);
				}
			}
			for (const double A : {-1.0, 1.0})
			{
				for (const double B : {-1.0, 1.0})
				{
					SpawnBlock(Chunk.Center + FVector(5.5 * B * H, 7.9 * A * H, 2.5 * H),
						FVector(5.0 * H, 0.15 * H, 5.0 * H), PanelColor, FRotator::ZeroRotator, true);
				}
			}
		}
		// Sectors 2, 4 and 6 give 0, 1 and 2. Integer division also turns 1 and 3 into 0, which is
		// why the condition below names the sectors besides checking the index.
		const int32 ObjectiveIndex = (Sector - 2) / 2;
		if (Revision >= 2 && (Sector == 2 || Sector == 4 || Sector == 6) && Run.Objectives.IsValidIndex(ObjectiveIndex))
		{
			// Variant 1 sets its pair near the two X edges and variant 2 near the two Y edges, 6.1
			// H from the middle, with the side lengths swapped to match.
			if (Run.RouteVariant == 1)
			{
				PlaceVariantCover(Sector, -6.1 * H, -2.0 * H, 0.6 * H, 2.3 * H, true);
				PlaceVariantCover(Sector, 6.1 * H, 2.0 * H, 0.6 * H, 2.3 * H, true);
			}
			else if (Run.RouteVariant == 2)
			{
				PlaceVariantCover(Sector, -2.0 * H, -6.1 * H, 2.3 * H, 0.6 * H, true);
				PlaceVariantCover(Sector, 2.0 * H, 6.1 * H, 2.3 * H, 0.6 * H, true);
			}
			// The clamp keeps a family outside the known range from reading past the table.
			const FFamilyCovers& Covers =
				FamilyCoverTable[FMath::Clamp(Run.Objectives[ObjectiveIndex].Family, 0, EKVObjectiveFamily::Num - 1)];
			SpawnBlock(Raised(GetSectorPoint(Sector, FVector(Covers.First[0] * H, Covers.First[1] * H, 0.0)), 0.45 * H),
				FVector(Covers.FirstSize[0] * H, Covers.FirstSize[1] * H, 0.9 * H), FamilyCoverColor, SectorYaw, true);
			SpawnBlock(
				Raised(GetSectorPoint(Sector, FVector(Covers.Second[0] * H, Covers.Second[1] * H, 0.0)), 0.45 * H),
				FVector(Covers.SecondSize[0] * H, Covers.SecondSize[1] * H, 0.9 * H), FamilyCoverColor, SectorYaw,
				true);
		}
		if (Run.TechnicalSamples && (Sector == 0 || Sector == 1))
		{
			for (const double Side : {-1.0, 1.0})
			{
				const FVector Point = GetSectorPoint(Sector, FVector(0.0, 6.0 * Side * H, 0.0));
				// Post and beam have no collision, so the sample does not block the way. Only the
				// post carries the tag.
				if (AActor* Post = SpawnBlock(Raised(Point, 1.4 * H), FVector(0.25 * H, 0.5 * H, 2.8 * H), PostColor,
						SectorYaw, false))
				{
					Post->Tags.Add(FName(TechSampleTag));
				}
				SpawnBlock(Raised(Point, 2.7 * H), FVector(4.0 * H, 0.5 * H, 0.2 * H), BeamColor, SectorYaw, false);
			}
		}
		for (const double Side : {-1.0, 1.0})
		{
			SpawnBlock(Raised(GetSectorPoint(Sector, FVector(0.0, 7.0 * Side * H, 0.0)), 0.3 * H),
				FVector(0.12 * H, 0.12 * H, 0.6 * H), BeaconColor, FRotator::ZeroRotator, false);
		}
	}

	BuildCuencaCues();

	if (bRestore)
	{
		// The loops run over copies, so they stay valid even if a spawn changes the run's own
		// lists. Saved records keep their ids, and Run.Spawned is not raised here.
		const TArray<FKVEnemyState> SavedEnemies = Run.Enemies;
		const TArray<FKVPropState> SavedProps = Run.Props;
		const TArray<FKVShotState> SavedShots = Run.Shots;
		for (const FKVEnemyState& Saved : SavedEnemies)
		{
			SpawnEnemy(Saved);
		}
		for (const FKVPropState& Saved : SavedProps)
		{
			SpawnProp(Saved);
		}
		for (const FKVShotState& Saved : SavedShots)
		{
			SpawnProjectile(Saved);
		}
	}
	else
	{
		Run.Enemies.Empty();
		Run.Props.Empty();
		Run.Shots.Empty();

		// Every generated enemy: the next id, its kind after the variant swap, a cooldown from the layout stream.
		auto PlaceEnemy = [&](int32 Kind, int32 Room, int32 Wave, double OffsetX, double OffsetY)
		{
			FKVEnemyState Record;
			Record.Id = Run.NextId++;
			Record.Kind = Kind == EKVEnemyKind::Guardian ? Kind : SwapKindForVariant(Kind, Run.RouteVariant);
			Record.Room = Room;
			Record.Wave = Wave;
			// Health follows the kind after the swap, so a replaced enemy gets the value of what
			// it became.
			Record.Health = GetEnemyMaxHealth(Record.Kind);
			// The fraction is at least 0 and below 1, so the first cooldown falls between 1 and 3.
			Record.Cooldown = 1.0f + 2.0f * Layout.GetFraction();
			Record.Windup = 0.0f;
			const double Stand =
				(Record.Kind == EKVEnemyKind::Guardian ? GuardianStandInH : EnemyStandInH) * H + EnemyStandCm;
			Record.Location = Raised(GetSectorPoint(Room, FVector(OffsetX, OffsetY, 0.0)), Stand);
			SpawnEnemy(Record);
			Run.Spawned += 1;
		};
		// Every objective prop: the next id, at the sector point of (X H, Y H) raised 0.3 H.
		auto PlaceProp = [&](int32 Objective, int32 Kind, int32 Index, double X, double Y, float Health)
		{
			FKVPropState Record;
			Record.Id = Run.NextId++;
			Record.Kind = Kind;
			Record.Objective = Objective;
			Record.Index = Index;
			Record.Health = Health;
			// X and Y are given in H here, whereas PlaceEnemy takes offsets already multiplied by
			// H.
			Record.Location = Raised(GetSectorPoint(2 * Objective + 2, FVector(X * H, Y * H, 0.0)), PropRaiseInH * H);
			SpawnProp(Record);
		};

		// Only the formulas for revisions before 2 use this; later ones take their kinds from
		// FamilyEnemyKinds.
		const int32 SeedKind = PositiveModulo(Run.Seed, EnemyKindCycle);
		for (int32 Objective = 0; Objective < FMath::Min(ObjectiveCount, Run.Objectives.Num()); ++Objective)
		{
			const int32 Sector = 2 * Objective + 2;
			const int32 Family = FMath::Clamp(Run.Objectives[Objective].Family, 0, EKVObjectiveFamily::Num - 1);
			const bool bLater = Revision >= 2;
			switch (Family)
			{
				case EKVObjectiveFamily::Destruction:
					PlaceProp(Objective, EKVPropKind::Coupler, 0, bLater ? -3.0 : -2.0, bLater ? -3.5 : -2.0, 70.0f);
					PlaceProp(Objective, EKVPropKind::Coupler, 0, bLater ? 3.0 : 2.0, bLater ? 3.5 : 2.0, 70.0f);
					PlaceProp(Objective, EKVPropKind::Core, 0, 0.0, 0.0, 140.0f);
					break;
				case EKVObjectiveFamily::Defense:
					PlaceProp(Objective, EKVPropKind::Station, 0, 0.0, 0.0, 250.0f);
					break;
				case EKVObjectiveFamily::Control:
					PlaceProp(Objective, EKVPropKind::Relay, 0, bLater ? -4.0 : -2.0, bLater ? -2.0 : -1.0, 100.0f);
					PlaceProp(Objective, EKVPropKind::Relay, 1, bLater ? 4.0 : 2.0, bLater ? 2.0 : 1.0, 100.0f);
					break;
				case EKVObjectiveFamily::Transport:
					PlaceProp(Objective, EKVPropKind::Cargo, 0, bLater ? -5.5 : -4.0, bLater ? 0.0 : -2.0, 180.0f);
					PlaceProp(Objective, EKVPropKind::Delivery, 0, bLater ? 5.5 : 4.0, bLater ? 0.0 : 2.0, 100.0f);
					break;
				case EKVObjectiveFamily::Exploration:
				{
					// The mirror is drawn before the signals are placed.
					const double Mirror = bLater && static_cast<int32>(2.0f * Layout.GetFraction()) != 0 ? -1.0 : 1.0;
					// A draw of 0.6 doubles to 1.2, truncates to 1 and gives a mirror of -1, which
					// moves this signal from Y = -5 H to 5 H. Before revision 2 nothing is drawn,
					// so the stream stays untouched for the enemies.
					PlaceProp(Objective, EKVPropKind::Signal, 0, -5.0, -5.0 * Mirror, 100.0f);
					PlaceProp(Objective, EKVPropKind::Signal, 0, 5.0, 4.0 * Mirror, 100.0f);
					PlaceProp(Objective, EKVPropKind::Signal, 0, -3.0, 5.0 * Mirror, 100.0f);
					break;
				}
				// Survival has no case of its own, so such an objective gets enemies but no props.
				default:
					break;
			}

			if (IsWaveFamily(Family))
			{
				// The nine enemies of the three waves are spawned at once, and the record tells
				// which wave each belongs to.
				for (int32 Wave = 0; Wave < 3; ++Wave)
				{
					for (int32 Slot = 0; Slot < 3; ++Slot)
					{
						// Adding the wave to the slot rotates the row: {0, 1, 3} becomes 1, 3, 0
						// in wave 1, so a wave still draws on the three kinds. The older formula
						// counts on from the seed: SeedKind 4, wave 1 and slot 2 give 7, hence
						// kind 2.
						const int32 Kind = bLater ? FamilyEnemyKinds[Family][(Wave + Slot) % 3]
												  : PositiveModulo(Wave + Slot + SeedKind, EnemyKindCycle);
						// From revision 2 on, the middle wave of a survival objective starts in
						// the next sector.
						const int32 Room =
							(bLater && Family == EKVObjectiveFamily::Survival && Wave == 1) ? Sector + 1 : Sector;
						// Slots stand at X = -2.2, 0 and 2.2 H, and the middle wave takes the
						// opposite Y side from the other two.
						PlaceEnemy(Kind, Room, Wave, (Slot - 1) * 2.2 * H, (Wave % 2 == 1 ? 5.0 : -5.0) * H);
					}
				}
			}
			else
			{
				// The slots fill the four corners of a square with 6 H sides, and from revision 2
				// on the fourth repeats the row's first kind. Wave -1 marks enemies outside the
				// waves.
				for (int32 Slot = 0; Slot < 4; ++Slot)
				{
					const int32 Kind = bLater ? FamilyEnemyKinds[Family][Slot % 3]
											  : PositiveModulo(Slot + SeedKind + Objective, EnemyKindCycle);
					PlaceEnemy(Kind, Sector, -1, (Slot < 2 ? -3.0 : 3.0) * H, (Slot % 2 == 1 ? -3.0 : 3.0) * H);
				}
			}
		}

		// These kinds come from the sector number and not from the seed: sector 5 gets kinds 0 and
		// 1 before the variant swap.
		for (const int32 Guard : {1, 3, 5})
		{
			PlaceEnemy(Guard % EnemyKindCycle, Guard, -1, -3.0 * H, 2.0 * H);
			PlaceEnemy((Guard + 1) % EnemyKindCycle, Guard, -1, 3.0 * H, 2.0 * H);
		}
		PlaceEnemy(EKVEnemyKind::Guardian, GuardianSector, -1, 2.0 * H, 0.0);
		// Side sectors begin at 10, so a run with ten chunks or fewer skips this loop.
		for (int32 Side = SideSectorStart; Side < Run.Chunks.Num(); ++Side)
		{
			PlaceEnemy(Side % EnemyKindCycle, Side, -1, -2.0 * H, 0.0);
			PlaceEnemy((Side + 1) % EnemyKindCycle, Side, -1, 2.0 * H, 0.0);
		}
		if (Run.Lab)
		{
			// PlaceEnemy has already given the guardian its usual health, so the training value is
			// written over it on the spawned actor. A restored run does not come through here and
			// keeps its saved value.
			for (AKVEnemy* Enemy : Enemies)
			{
				if (IsValid(Enemy) && Enemy->State.Kind == EKVEnemyKind::Guardian)
				{
					Enemy->State.Health = TrainingGuardianHealth;
				}
			}
		}
	}

	// The loot stream starts again from the run's loot seed on a restore as well as on a fresh
	// build.
	LootStream.Initialize(Run.LootSeed);
	// The generation above does not fill Run.Player, so the start state must be in the run before
	// this call. BuildTrainingScene writes its own.
	Robot->RestoreState(Run.Player);
	AutosaveSeconds = 0.0f;
	StatusText = Run.Lab
		? TEXT("CAMPO DE PRUEBA: sin recompensas. Cambia equipo solo al volver a la base.")
		: TEXT("Tres objetivos distintos, guardian y extraccion. El botin sigue en riesgo hasta salir.");
	StatusSeconds = LevelStatusSeconds;
}

void AKVGameMode::BuildTrainingScene(bool bRestore)
{
	if (GI == nullptr || GI->Profile == nullptr || Robot == nullptr)
	{
		return;
	}
	FKVRun& Run = GI->Profile->Run;
	ClearWorld();
	bInBase = false;
	Robot->ApplyBuild(Run.Loadout, GI->Profile->Mods);
	const double H = GetHeightUnit();
	const int32 Scene = Run.TrialScene;

	SpawnBlock(FVector(0.0, 0.0, -SlabDropCm), FVector(16.0 * H, 16.0 * H, SlabThicknessCm), TrainingFloorColor,
		FRotator::ZeroRotator, true);
	for (const double Side : {-1.0, 1.0})
	{
		// The walls are 1 H high with their centre at 0.5 H, and they stand on the edges of the 16
		// H floor.
		SpawnBlock(FVector(8.0 * Side * H, 0.0, 0.5 * H), FVector(0.1 * H, 16.0 * H, H), TrainingWallColor,
			FRotator::ZeroRotator, true);
		SpawnBlock(FVector(0.0, 8.0 * Side * H, 0.5 * H), FVector(16.0 * H, 0.1 * H, H), TrainingWallColor,
			FRotator::ZeroRotator, true);
	}
	if (Scene == 2)
	{
		for (const double Side : {-1.0, 1.0})
		{
			SpawnBlock(FVector(2.0 * H, 2.0 * Side * H, 0.4 * H), FVector(H, H, 0.8 * H), TrainingBlockColor,
				FRotator::ZeroRotator, true);
		}
	}

	if (bRestore)
	{
		const TArray<FKVEnemyState> SavedEnemies = Run.Enemies;
		const TArray<FKVPropState> SavedProps = Run.Props;
		const TArray<FKVShotState> SavedShots = Run.Shots;
		for (const FKVEnemyState& Saved : SavedEnemies)
		{
			SpawnEnemy(Saved);
		}
		for (const FKVPropState& Saved : SavedProps)
		{
			SpawnProp(Saved);
		}
		for (const FKVShotState& Saved : SavedShots)
		{
			SpawnProjectile(Saved);
		}
	}
	else
	{
		Run.Enemies.Empty();
		Run.Props.Empty();
		Run.Shots.Empty();
		// Unlike a fresh expedition, a fresh scene also resets loot, counters and player state, so
		// a repeat starts from zero. NextId is left alone, so the new targets get new ids.
		Run.Mods.Empty();
		Run.Loot = ZeroCost();
		Run.ShotsFired = 0;
		Run.HeatLocks = 0;
		Run.MeleeKills = 0;
		Run.DamageTaken = 0.0f;
		Run.Elapsed = 0.0f;
		Run.Player = FKVPlayerState();
		// With a yaw of 0 the robot looks along +X, and the targets of each scene stand in that
		// direction.
		Run.Player.Location = FVector(-3.0 * H, 0.0, 0.5 * H + EnemyStandCm);
		Run.Player.Rotation = FRotator(-8.0, 0.0, 0.0);
		Run.Player.Health = Robot->Stats.Stats[EKVMechStat::Health];
		const double Stand = EnemyStandInH * H + EnemyStandCm;
		for (int32 Index = 0; Index < 3; ++Index)
		{
			FKVEnemyState Record;
			Record.Id = Run.NextId++;
			Record.Room = 0;
			Record.Wave = -1;
			const double Step = static_cast<double>(Index);
			switch (Scene)
			{
				// The targets stand one behind the other on the robot's line of sight, at X = -1,
				// -0.2 and 0.6 H.
				case 0:
					Record.Kind = EKVEnemyKind::RelayRifleman;
					Record.Location = FVector((0.8 * Step - 1.0) * H, 0.0, Stand);
					Record.Cooldown = TrainingHoldCooldownSeconds;
					break;
				// Here they stand side by side, 1.5 H in front of the robot and only 0.24 H apart.
				case 1:
					Record.Kind = EKVEnemyKind::RelayRifleman;
					Record.Location = FVector(-1.5 * H, 0.24 * (Step - 1.0) * H, Stand);
					Record.Cooldown = TrainingHoldCooldownSeconds;
					break;
				// Any other scene number gives a real fight: three different kinds at X = 1, 2 and
				// 3 H, with a cooldown short enough for them to attack.
				default:
				{
					constexpr int32 FightKinds[3] = {EKVEnemyKind::ShockVanguard, EKVEnemyKind::CatwalkHarrier,
						EKVEnemyKind::RelayRifleman};
					Record.Kind = FightKinds[Index];
					Record.Location = FVector((Step + 1.0) * H, 1.5 * (Step - 1.0) * H, Stand);
					Record.Cooldown = TrainingFightCooldownSeconds;
					break;
				}
			}
			Record.Health = GetEnemyMaxHealth(Record.Kind);
			SpawnEnemy(Record);
		}
	}

	Robot->RestoreState(Run.Player);
	AutosaveSeconds = 0.0f;
	StatusText = TEXT("ENSAYO FIJO SIN RECOMPENSAS // ESC: repetir escena o volver a base. Equipo congelado durante la "
					  "prueba.");
	StatusSeconds = LevelStatusSeconds;
}

void AKVGameMode::BuildCuencaCues()
{
	if (GI == nullptr || GI->Profile == nullptr)
	{
		return;
	}
	const FKVRun& Run = GI->Profile->Run;
	if (!Run.TechnicalSamples || Run.Lab || !HasRelayObjective(Run))
	{
		return;
	}
	int32 ControlIndex = 0;
	// The search stops at the first control objective, so a second one would get no cues.
	while (ControlIndex < Run.Objectives.Num() && Run.Objectives[ControlIndex].Family != EKVObjectiveFamily::Control)
	{
		++ControlIndex;
	}
	const int32 Sector = 2 * ControlIndex + 2;
	if (!Run.Chunks.IsValidIndex(Sector))
	{
		return;
	}
	const double H = GetHeightUnit();
	const float Yaw = Run.Chunks[Sector].Yaw;
	const FRotator SectorYaw(0.0, Yaw, 0.0);

	struct FCue
	{
		double Offset[2]; // sector offset in H
		double RaiseInH;
		FVector SizeInH;
		FLinearColor Color;
	};
	// The first two cues share one spot. The upright is 0.8 H tall and the board's lower edge lies
	// at 1.1 - 0.375 = 0.725 H, so they overlap. The third lies flat just above the floor.
	const FCue Cues[3] = {
		{{-5.8, -5.8}, 1.1, FVector(1.65, 0.12, 0.75), FLinearColor(0.95f, 0.65f, 0.18f, 1.0f)},
		{{-5.8, -5.8}, 0.4, FVector(0.16, 0.18, 0.8), FLinearColor(0.3f, 0.36f, 0.32f, 1.0f)},
		{{-5.0, -5.0}, 0.025, FVector(2.1, 0.28, 0.025), FLinearColor(0.62f, 0.52f, 0.34f, 1.0f)},
	};
	AActor* CueActors[3] = {};
	for (int32 Index = 0; Index < 3; ++Index)
	{
		const FCue& Cue = Cues[Index];
		CueActors[Index] = SpawnBlock(
			Raised(GetSectorPoint(Sector, FVector(Cue.Offset[0] * H, Cue.Offset[1] * H, 0.0)), Cue.RaiseInH * H),
			Cue.SizeInH * H, Cue.Color, SectorYaw, false);
	}

	struct FCuePart
	{
		// Index into CueActors, which names the actor the part is attached to.
		int32 Cue;
		FVector OffsetInH;
		FVector SizeInH;
		FLinearColor Color;
		float Pitch;
		float Roll;
	};
	const FLinearColor Dark(0.05f, 0.08f, 0.07f, 1.0f);
	// The first three parts form an arrow towards local +X: a shaft and two bars tilted 40 degrees
	// that close in on each other at the front. Their Y offset of 0.07 H puts them on the board's
	// face, which lies at 0.06 H.
	const FCuePart Parts[] = {
		{0, FVector(0.0, 0.07, 0.0), FVector(0.65, 0.025, 0.07), Dark, 0.0f, 0.0f},
		{0, FVector(0.25, 0.07, 0.1), FVector(0.32, 0.025, 0.07), Dark, -40.0f, 0.0f},
		{0, FVector(0.25, 0.07, -0.1), FVector(0.32, 0.025, 0.07), Dark, 40.0f, 0.0f},
		{1, FVector(0.0, 0.12, 0.05), FVector(0.65, 0.12, 0.18), FLinearColor(0.78f, 0.82f, 0.72f, 1.0f), -30.0f, 0.0f},
		{2, FVector(0.0, 0.5, 0.0), FVector(2.1, 0.28, 0.025), FLinearColor(0.62f, 0.52f, 0.34f, 1.0f), 0.0f, 0.0f},
	};
	for (const FCuePart& Part : Parts)
	{
		// An entry is null when its block could not be spawned; SpawnRouteCubePart then returns
		// without adding anything.
		SpawnRouteCubePart(CueActors[Part.Cue], Part.OffsetInH * H, Part.SizeInH * H, Part.Color, Part.Pitch, Part.Roll,
			Yaw);
	}
	for (int32 Index = 0; Index < 3; ++Index)
	{
		if (CueActors[Index] != nullptr)
		{
			CueActors[Index]->Tags.Add(FName(CuencaCueTag));
			// The shared tag finds the whole group, and this one tells the cues apart by number, 0
			// to 2.
			CueActors[Index]->Tags.Add(FName(FString::Printf(TEXT("KV_CUENCA_CUE_%d"), Index)));
		}
	}
}

UStaticMeshComponent* AKVGameMode::SpawnRouteCubePart(AActor* Cue, const FVector& LocalOffset, const FVector& Size,
	const FLinearColor& Color, float Pitch, float Roll, float SectorYaw)
{
	if (!IsValid(Cue) || Cue->GetRootComponent() == nullptr)
	{
		return nullptr;
	}
	UStaticMeshComponent* Part = NewObject<UStaticMeshComponent>(Cue, UStaticMeshComponent::StaticClass());
	Part->bUseDefaultCollision = false;
	Part->SetCollisionEnabled(ECollisionEnabled::NoCollision);
	(void)Part->SetCollisionProfileName(FName(TEXT("NoCollision")));
	// The cue's own mesh is scaled to its size, and an attached part would inherit that stretch.
	// Absolute values keep Size in real centimetres, but the part will not follow a cue that is
	// moved later.
	Part->SetUsingAbsoluteLocation(true);
	Part->SetUsingAbsoluteRotation(true);
	Part->SetUsingAbsoluteScale(true);
	Part->SetMobility(EComponentMobility::Movable);
	(void)Part->AttachToComponent(Cue->GetRootComponent());
	// A component created at run time is not drawn until it is registered.
	Part->RegisterComponent();
	ConfigureShapeMesh(Part, TEXT("Cube"), Color, Size * CubeSizeToScale);
	const FVector Heading = GetRouteHeading(SectorYaw);
	// Turns the offset around the vertical axis by hand, since the absolute location ignores the
	// parent's rotation. With a heading of (0, 1), an offset of (0.25, 0.07) becomes (-0.07,
	// 0.25).
	const FVector Turned(LocalOffset.X * Heading.X - LocalOffset.Y * Heading.Y,
		LocalOffset.X * Heading.Y + LocalOffset.Y * Heading.X, LocalOffset.Z);
	Part->SetWorldLocationAndRotation(Cue->GetActorLocation() + Turned, FRotator(Pitch, SectorYaw, Roll));
	return Part;
}

void AKVGameMode::SummonGuardianEscort(AKVEnemy* Guardian)
{
	// AddsUsed lives in the guardian's state and caps the escorts at two.
	if (!IsValid(Guardian) || GI == nullptr || GI->Profile == nullptr || Guardian->State.AddsUsed >= 2)
	{
		return;
	}
	// Another living enemy in the guardian's sector holds back the summons, so a second escort has
	// to wait until the first is dead.
	for (const AKVEnemy* Enemy : Enemies)
	{
		if (IsValid(Enemy) && Enemy != Guardian && Enemy->State.Room == GuardianSector && !Enemy->State.Dead)
		{
			return;
		}
	}
	FKVRun& Run = GI->Profile->Run;
	const double H = GetHeightUnit();
	Guardian->State.AddsUsed += 1;
	FKVEnemyState Record;
	Record.Id = Run.NextId++;
	Record.Kind = EKVEnemyKind::PassCloser;
	Record.Room = GuardianSector;
	Record.Wave = -1;
	Record.Health = 100.0f;
	Record.Cooldown = 1.0f;
	Record.Location =
		Raised(GetSectorPoint(GuardianSector, FVector(-2.0 * H, 2.0 * H, 0.0)), EnemyStandInH * H + EscortRaiseCm);
	SpawnEnemy(Record);
	// Counted before the save that follows, so the run already includes the escort when SaveRun is
	// called.
	Run.Spawned += 1;
	(void)SaveRun(true);
}

// Direction should have length 1, because it scales both the starting distance and the velocity.
// Speed is given in H, so shots keep pace with the size of the world.
AKVProjectile* AKVGameMode::FireEnemyShot(AKVEnemy* Enemy, const FVector& Direction, float Damage, float Speed)
{
	if (!IsValid(Enemy) || GI == nullptr || GI->Profile == nullptr)
	{
		return nullptr;
	}
	const double H = GetHeightUnit();
	FKVShotState Record;
	Record.Id = GI->Profile->Run.NextId++;
	// The owner is stored as an id and not as a pointer, so the record does not depend on the
	// enemy actor staying alive.
	Record.OwnerId = Enemy->State.Id;
	Record.Hostile = true;
	Record.Element = GetEnemyElement(Enemy->State.Kind);
	// Starting 0.3 H ahead moves the shot away from the centre of the enemy that fires it.
	Record.Location = Enemy->GetActorLocation() + Direction * (0.3 * H);
	Record.Velocity = Direction * (H * Speed);
	Record.Damage = Damage;
	Record.Remaining = static_cast<float>(8.0 * H);
	return SpawnProjectile(Record);
}
