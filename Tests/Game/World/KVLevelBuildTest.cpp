/*
 * Builds whole expedition levels through the game mode and compares the resulting scenery,
 * enemies, props, shots and run counters with values worked out by hand. Tests set up a run with
 * PrepareRun, give it a route and in most cases objective families, then call BuildExpedition and
 * read the actors back. Routes are either ten hand-placed sectors, which give exact coordinates,
 * or generated ones, which test counts and clearances. Objectives 0, 1 and 2 stand in sectors 2, 4
 * and 6, and the guardian in sector 8. Many checks depend on spawn order, because ids and random
 * draws are handed out as things are placed.
 */
#include "Korvanthel/World/KVGameMode.h"

#include "Core/Box.h"
#include "Core/MathUtility.h"
#include "Core/RandomStream.h"
#include "CoreUObject/SaveGameSystem.h"
#include "Engine/CapsuleComponent.h"
#include "Engine/CollisionQueryParams.h"
#include "Engine/CollisionShape.h"
#include "Engine/HitResult.h"
#include "Engine/MaterialInterface.h"
#include "Engine/PrimitiveComponent.h"
#include "Engine/StaticMeshActor.h"
#include "Engine/StaticMeshComponent.h"

#include "Korvanthel/Actors/KVEnemy.h"
#include "Korvanthel/Actors/KVPawn.h"
#include "Korvanthel/Actors/KVProp.h"
#include "Korvanthel/Data/KVCatalogue.h"
#include "Korvanthel/Data/KVProfile.h"
#include "Korvanthel/World/KVObjectivePlan.h"
#include "Korvanthel/World/KVRoute.h"

#include "Game/Support/KVPlayFieldFixture.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

namespace
{
// The height unit at the default reference height: 200 * 1.75 = 350 cm. Expected positions and
// sizes are written as multiples of it, so tests using H must keep PrepareRun's default height.
constexpr double H = 350.0;
constexpr double Tolerance = 1e-3;

// What a level block shows: centre, size in centimetres, rotation, tint, blocking, tags.
struct FBlockView
{
	FVector Location;
	FVector Size;
	FRotator Rotation;
	FLinearColor Tint;
	bool bBlocking = false;
};

// Reads a block back from its actor and mesh. The mesh scale is multiplied by 100 because scale 1
// stands for a 100 cm cube, so a scale of 3.5 reads as 350 cm. The block must own a static mesh
// component, as the pointer is used unchecked.
FBlockView ViewBlock(const AActor* Block)
{
	FBlockView View;
	const UStaticMeshComponent* Mesh = Block->FindComponentByClass<UStaticMeshComponent>();
	View.Location = Block->GetActorLocation();
	View.Rotation = Block->GetActorRotation();
	View.Size = Mesh->GetRelativeScale3D() * 100.0;
	// A block counts as blocking only when both the actor and its mesh have collision on; either
	// switch alone can turn it off.
	View.bBlocking = Block->GetActorEnableCollision() && Mesh->IsCollisionEnabled();
	// Without a material, or without a Tint parameter on it, Tint keeps its default value and the
	// colour comparison decides the result.
	if (const UMaterialInterface* Material = Mesh->GetMaterial(0))
	{
		(void)Material->GetVectorParameterValue(FName(TEXT("Tint")), View.Tint);
	}
	return View;
}

// The tolerance is tight because tint is how the tests tell kinds of block apart. CoverColor and
// FamilyCoverColor differ by only 0.03 in red, far above 1e-6, so they can't be confused.
bool SameColor(const FLinearColor& A, const FLinearColor& B)
{
	return A.Equals(B, 1e-6f);
}

// Each kind of block has its own tint here, and CountColor relies on that: two kinds sharing a
// colour would be counted together.
const FLinearColor CoverColor(0.22f, 0.29f, 0.27f, 1.0f);
const FLinearColor PoleColor(0.08f, 0.15f, 0.12f, 1.0f);
const FLinearColor CanopyColor(0.09f, 0.13f, 0.16f, 1.0f);
const FLinearColor PanelColor(0.13f, 0.21f, 0.23f, 1.0f);
const FLinearColor FamilyCoverColor(0.25f, 0.32f, 0.33f, 1.0f);
const FLinearColor PostColor(0.3f, 0.34f, 0.2f, 1.0f);
const FLinearColor BeamColor(0.8f, 0.52f, 0.12f, 1.0f);
const FLinearColor BeaconColor(0.1f, 0.6f, 0.65f, 1.0f);
// Indexed by a sector's Style: the style 1 sector is expected to have entry 1 and the style 0 ramp
// entry 0.
const FLinearColor SlabColors[3] = {FLinearColor(0.12f, 0.18f, 0.18f, 1.0f), FLinearColor(0.15f, 0.19f, 0.23f, 1.0f),
	FLinearColor(0.2f, 0.22f, 0.2f, 1.0f)};

// Holds the set-up and counting helpers. PrepareRun has to come first, since it starts the run and
// empties the objectives; the route and SetFamilies may then follow in either order, and
// BuildExpedition reads the result. SetGeneratedRoute fills in both the route and the objectives,
// so it needs no SetFamilies.
class FKVLevelBuildTest : public FKVPlayFieldFixture
{
protected:
	// An active run on the profile's own build with the given rules; no sectors or objectives yet.
	void PrepareRun(int32 Seed, int32 Revision, int32 Variant, bool bSamples, float ReferenceHeight = 200.0f,
		float ReferenceWidth = 90.0f)
	{
		StartRun();
		SpawnMech(FVector::ZeroVector);
		FKVRun& Active = Run();
		Active.Seed = Seed;
		// XOR with a non-zero constant always gives a different number from Seed, so a test can
		// tell which of the two seeds reached the loot stream.
		Active.LootSeed = Seed ^ 0x169357;
		Active.RouteVariant = Variant;
		// A route variant goes together with generator revision 2, and variant 0 with revision 0.
		// The Revision argument is a separate setting that goes into the loadout's balance
		// revision below.
		Active.GeneratorRevision = Variant != 0 ? 2 : 0;
		Active.TechnicalSamples = bSamples;
		// The whole loadout is copied first and the three fields are overridden afterwards; the
		// other way round, the copy would wipe them out.
		Active.Loadout = Instance->Profile->Loadout;
		Active.Loadout.BalanceRevision = Revision;
		Active.Loadout.ReferenceHeight = ReferenceHeight;
		Active.Loadout.ReferenceWidth = ReferenceWidth;
		Active.Objectives.Reset();
	}

	void SetFamilies(std::initializer_list<int32> Families)
	{
		Run().Objectives.Reset();
		for (const int32 Family : Families)
		{
			FKVObjective Objective;
			Objective.Family = Family;
			Run().Objectives.Add(Objective);
		}
	}

	// Ten flat sectors 16 H apart along +X, style 0, yaw 0, with the overrides given.
	void SetHandRoute()
	{
		Run().Chunks.Reset();
		for (int32 Index = 0; Index < 10; ++Index)
		{
			FKVChunk Chunk;
			// Sector n is centred at X = 16 H * n, so sector 2 is at 32 H and the last one, sector
			// 9, at 144 H.
			Chunk.Center = FVector(16.0 * H * Index, 0.0, 0.0);
			Run().Chunks.Add(Chunk);
		}
	}

	// The route and families a deployment would make for Seed at the run's H.
	void SetGeneratedRoute(int32 Budget)
	{
		// The reference height is clamped to 100..800 before scaling: 150 gives 262.5 cm and 200
		// gives 350 cm, while 50 would be raised to 100 and give 175 cm.
		const float HeightUnit = FMath::Clamp(Run().Loadout.ReferenceHeight, 100.0f, 800.0f) * 1.75f;
		bool bFallback = false;
		Run().Chunks = GenerateRoute(GetRouteSeed(Run().Seed, Run().RouteVariant), HeightUnit, bFallback, Budget);
		Run().Fallback = bFallback;
		// The plan depends on the seed but not on the route variant, so the same seed gets the
		// same families under each variant.
		const FKVContractPlan Plan = PlanContract(Run().Seed, -1);
		Run().Objectives.Reset();
		for (const int32 Family : Plan.Families)
		{
			FKVObjective Objective;
			Objective.Family = Family;
			Run().Objectives.Add(Objective);
		}
	}

	// The level blocks within half a sector of Center, in spawn order.
	std::vector<FBlockView> BlocksOfSector(const FVector& Center) const
	{
		std::vector<FBlockView> Views;
		for (const AActor* Block : GameMode->Scenery)
		{
			const FVector Location = Block->GetActorLocation();
			// The 10 cm margin keeps neighbours out. The window reaches 8 H + 10 = 2810 cm from
			// the centre, while a neighbour's side panel, 7.9 H from its own centre, is 8.1 H =
			// 2835 cm away. Widening the margin past 25 cm would pull such panels in.
			if (std::abs(Location.X - Center.X) < 8.0 * H + 10.0 && std::abs(Location.Y - Center.Y) < 8.0 * H + 10.0)
			{
				Views.push_back(ViewBlock(Block));
			}
		}
		return Views;
	}

	// Counts over the whole level, not one sector. It reads the current Scenery, so after a
	// rebuild it describes the latest build only if the old blocks have been removed; tests that
	// build in a loop check this too.
	int32 CountColor(const FLinearColor& Color) const
	{
		int32 Count = 0;
		for (const AActor* Block : GameMode->Scenery)
		{
			Count += SameColor(ViewBlock(Block).Tint, Color) ? 1 : 0;
		}
		return Count;
	}

	int32 CountTag(const TCHAR* Tag) const
	{
		int32 Count = 0;
		for (const AActor* Block : GameMode->Scenery)
		{
			Count += Block->ActorHasTag(FName(Tag)) ? 1 : 0;
		}
		return Count;
	}
};

// Compares every field of the view, with yaw and pitch defaulting to zero for upright, unrotated
// blocks. Roll is not compared. Failures are reported without stopping, so one run shows all the
// blocks that differ.
void ExpectBlock(const FBlockView& View, const FVector& Location, const FVector& Size, const FLinearColor& Tint,
	bool bBlocking, double Yaw = 0.0, double Pitch = 0.0)
{
	EXPECT_TRUE(View.Location.Equals(Location, Tolerance))
		<< View.Location.ToString().ToUtf8() << " vs " << Location.ToString().ToUtf8();
	EXPECT_TRUE(View.Size.Equals(Size, Tolerance))
		<< View.Size.ToString().ToUtf8() << " vs " << Size.ToString().ToUtf8();
	EXPECT_TRUE(SameColor(View.Tint, Tint));
	EXPECT_EQ(View.bBlocking, bBlocking);
	EXPECT_NEAR(View.Rotation.Yaw, Yaw, Tolerance);
	EXPECT_NEAR(View.Rotation.Pitch, Pitch, Tolerance);
}

TEST_F(FKVLevelBuildTest, ObjectiveRampAndBareSectorsAreBuiltBlockByBlock)
{
	PrepareRun(73129, 3, 2, true);
	SetHandRoute();
	Run().Chunks[2].Style = 1;
	Run().Chunks[3].Slope = 10.0f;
	// The ramp's centre is lifted by half a unit, 175 cm, so the expected slab position must
	// follow the sector's height as well as its slope.
	Run().Chunks[3].Center.Z = 0.5 * H;
	SetFamilies({EKVObjectiveFamily::Destruction, EKVObjectiveFamily::Defense, EKVObjectiveFamily::Exploration});
	GameMode->BuildExpedition(false);

	// Sector 2: a flat style-1 sector holding the Destruccion objective under route variant 2.
	const FVector C2(32.0 * H, 0.0, 0.0);
	const std::vector<FBlockView> Sector2 = BlocksOfSector(C2);
	// 1 slab, 4 covers with 4 poles, 1 canopy, 8 panels, 4 family covers and 2 beacons make 24.
	// The assert stops the test on a wrong count, since the checks below step through the vector
	// with Next and would run past its end. They also fix the spawn order.
	ASSERT_EQ(Sector2.size(), 24u);
	size_t Next = 0;
	// The slab's centre lies 30 cm down and it is 60 cm thick, so its top is level with the sector
	// centre. The extra 6 cm makes flat neighbours overlap (5606 cm wide at 5600 cm spacing)
	// instead of leaving a seam.
	ExpectBlock(Sector2[Next++], C2 - FVector(0.0, 0.0, 30.0), FVector(16.0 * H + 6.0, 16.0 * H + 6.0, 60.0),
		SlabColors[1], true);
	const double Corners[4][2] = {{-4.0, 4.0}, {-4.0, -4.0}, {4.0, 4.0}, {4.0, -4.0}};
	for (const auto& Corner : Corners)
	{
		const FVector P = C2 + FVector(Corner[0] * H, Corner[1] * H, 0.0);
		// Blocks standing on the floor have their centre at half their height: this cover is H
		// tall and centred at 0.5 H, its pole 3 H tall and centred at 1.5 H.
		ExpectBlock(Sector2[Next++], P + FVector(0.0, 0.0, 0.5 * H), FVector(1.3 * H, 0.8 * H, H), CoverColor, true);
		ExpectBlock(Sector2[Next++], P + FVector(0.7 * H, 0.8 * H, 1.5 * H), FVector(0.16 * H, 0.16 * H, 3.0 * H),
			PoleColor, true);
	}
	ExpectBlock(Sector2[Next++], C2 + FVector(0.0, 0.0, 5.0 * H), FVector(16.0 * H, 16.0 * H, 70.0), CanopyColor, true);
	// Two panels on each side are centred at 5.5 H either way and are 5 H long, so they cover 3 H
	// to 8 H and leave a 6 H opening in the middle. The first group closes the X sides, the second
	// the Y sides.
	for (const double A : {-1.0, 1.0})
	{
		for (const double B : {-1.0, 1.0})
		{
			ExpectBlock(Sector2[Next++], C2 + FVector(7.9 * A * H, 5.5 * B * H, 2.5 * H),
				FVector(0.15 * H, 5.0 * H, 5.0 * H), PanelColor, true);
		}
	}
	for (const double A : {-1.0, 1.0})
	{
		for (const double B : {-1.0, 1.0})
		{
			ExpectBlock(Sector2[Next++], C2 + FVector(5.5 * B * H, 7.9 * A * H, 2.5 * H),
				FVector(5.0 * H, 0.15 * H, 5.0 * H), PanelColor, true);
		}
	}
	ExpectBlock(Sector2[Next++], C2 + FVector(-2.0 * H, -6.1 * H, 0.45 * H), FVector(2.3 * H, 0.6 * H, 0.9 * H),
		FamilyCoverColor, true);
	ExpectBlock(Sector2[Next++], C2 + FVector(2.0 * H, 6.1 * H, 0.45 * H), FVector(2.3 * H, 0.6 * H, 0.9 * H),
		FamilyCoverColor, true);
	ExpectBlock(Sector2[Next++], C2 + FVector(-1.5 * H, -1.7 * H, 0.45 * H), FVector(0.6 * H, 3.0 * H, 0.9 * H),
		FamilyCoverColor, true);
	ExpectBlock(Sector2[Next++], C2 + FVector(1.5 * H, 1.7 * H, 0.45 * H), FVector(0.6 * H, 3.0 * H, 0.9 * H),
		FamilyCoverColor, true);
	for (const double D : {-1.0, 1.0})
	{
		ExpectBlock(Sector2[Next++], C2 + FVector(0.0, 7.0 * D * H, 0.3 * H), FVector(0.12 * H, 0.12 * H, 0.6 * H),
			BeaconColor, false);
	}

	// Sector 3: a 10-degree ramp gets its long pitched slab and the beacons only.
	const FVector C3(48.0 * H, 0.0, 0.5 * H);
	const std::vector<FBlockView> Sector3 = BlocksOfSector(C3);
	ASSERT_EQ(Sector3.size(), 3u);
	const double Slope = FMath::DegreesToRadians(10.0);
	// The length is divided by the cosine of the slope so that the tilted slab still spans its
	// sector when seen from above: 5606 / cos(10°) is about 5692 cm.
	ExpectBlock(Sector3[0], C3 - FVector(0.0, 0.0, 30.0),
		FVector((16.0 * H + 6.0) / std::cos(Slope), 16.0 * H + 6.0, 60.0), SlabColors[0], true, 0.0, 10.0);
	for (size_t Index = 1; Index < 3; ++Index)
	{
		EXPECT_TRUE(SameColor(Sector3[Index].Tint, BeaconColor));
	}

	// Sector 0: bare, but for the technical-sample posts and beams; sector 9 bare.
	const std::vector<FBlockView> Sector0 = BlocksOfSector(FVector::ZeroVector);
	// The slab comes first and the two beacons make up three of the seven; the other four are
	// technical-sample blocks, of which the first post and beam are checked. Neither of them
	// blocks.
	ASSERT_EQ(Sector0.size(), 7u);
	ExpectBlock(Sector0[1], FVector(0.0, -6.0 * H, 1.4 * H), FVector(0.25 * H, 0.5 * H, 2.8 * H), PostColor, false);
	// The beam is centred at 2.7 H and is 0.2 H thick, so its top is at 2.8 H, level with the top
	// of the post.
	ExpectBlock(Sector0[2], FVector(0.0, -6.0 * H, 2.7 * H), FVector(4.0 * H, 0.5 * H, 0.2 * H), BeamColor, false);
	EXPECT_EQ(BlocksOfSector(FVector(144.0 * H, 0.0, 0.0)).size(), 3u);
	EXPECT_EQ(CountTag(AKVGameMode::TechSampleTag), 4);
	EXPECT_EQ(CountTag(AKVGameMode::VariantCoverTag), 6) << "two in each objective sector";
}

// One combination of balance revision, route variant and technical samples, the three inputs that
// change which blocks are added to the same route.
struct FCountCase
{
	const char* Name;
	int32 Revision;
	int32 Variant;
	bool bSamples;
};

const FCountCase CountCases[] = {
	{"Rev1Plain", 1, 0, false},
	{"Rev1Variant2Samples", 1, 2, true},
	{"Rev3Plain", 3, 0, false},
	{"Rev3Variant1", 3, 1, false},
	{"Rev3Variant2Samples", 3, 2, true},
	{"Rev3Variant0Samples", 3, 0, true},
};

TEST_F(FKVLevelBuildTest, StraightRouteBlockCountsFollowTheSectorRules)
{
	for (const FCountCase& Case : CountCases)
	{
		SCOPED_TRACE(Case.Name);
		PrepareRun(73129, Case.Revision, Case.Variant, Case.bSamples);
		// A budget of 0 makes the generator give up at once and return its ten-sector fallback
		// route, which the next asserts confirm. Each case therefore builds on the same kind of
		// route.
		SetGeneratedRoute(0);
		ASSERT_TRUE(Run().Fallback);
		ASSERT_EQ(Run().Chunks.Num(), 10);
		ASSERT_EQ(Run().Objectives.Num(), 3);
		GameMode->BuildExpedition(false);

		int32 Dressed = 0;
		int32 Canopies = 0;
		for (int32 Sector = 0; Sector < Run().Chunks.Num(); ++Sector)
		{
			// Only flat sectors between the first and the last get covers and poles. Sector 0 and
			// sector 9 stay bare, as does any ramp.
			const bool bDressed = Run().Chunks[Sector].Slope == 0.0f && Sector != 0 && Sector != 9;
			Dressed += bDressed ? 1 : 0;
			Canopies += bDressed && Run().Chunks[Sector].Style == 1 ? 1 : 0;
		}
		bool bControl = false;
		for (const FKVObjective& Objective : Run().Objectives)
		{
			bControl |= Objective.Family == EKVObjectiveFamily::Control;
		}
		const bool bLater = Case.Revision >= 2;
		EXPECT_EQ(CountColor(CoverColor), 4 * Dressed);
		EXPECT_EQ(CountColor(PoleColor), 4 * Dressed);
		EXPECT_EQ(CountColor(CanopyColor), Canopies);
		EXPECT_EQ(CountColor(PanelColor), 8 * Canopies);
		// From revision 2 each of the three objective sectors has two family covers, so 6; a route
		// variant adds two more to each, so 12. Only the added ones carry the variant tag, hence 6
		// on the next line. Revision 1 has none of either.
		EXPECT_EQ(CountColor(FamilyCoverColor), bLater ? (Case.Variant != 0 ? 12 : 6) : 0);
		EXPECT_EQ(CountTag(AKVGameMode::VariantCoverTag), bLater && Case.Variant != 0 ? 6 : 0);
		EXPECT_EQ(CountColor(PostColor), Case.bSamples ? 4 : 0);
		EXPECT_EQ(CountTag(AKVGameMode::TechSampleTag), Case.bSamples ? 4 : 0);
		EXPECT_EQ(CountColor(BeamColor), Case.bSamples ? 4 : 0);
		// Two beacons in each of the ten sectors, ramps and bare sectors included.
		EXPECT_EQ(CountColor(BeaconColor), 20);
		// Cues need both technical samples and a Control objective in the plan; either one missing
		// gives none.
		EXPECT_EQ(CountTag(AKVGameMode::CuencaCueTag), Case.bSamples && bControl ? 3 : 0);
		const int32 Slabs = CountColor(SlabColors[0]) + CountColor(SlabColors[1]) + CountColor(SlabColors[2]);
		EXPECT_EQ(Slabs, 10);
	}
}

// The layout stream replayed by hand: one cooldown per generated enemy in placement order, the Exploracion mirror
// before its signals.
TEST_F(FKVLevelBuildTest, EnemiesAndPropsTakeSequentialIdsFamilyKindsAndReplayedCooldowns)
{
	PrepareRun(73129, 3, 0, false);
	SetHandRoute();
	SetFamilies({EKVObjectiveFamily::Destruction, EKVObjectiveFamily::Defense, EKVObjectiveFamily::Exploration});
	// A starting id other than the default shows that the build continues from the run's counter
	// instead of restarting it.
	Run().NextId = 40;
	GameMode->BuildExpedition(false);

	FRandomStream Replay(73129);
	std::vector<float> Cooldowns;
	// Maps a fraction in [0, 1) to a cooldown of 1 up to, but not including, 3 seconds; a fraction
	// of 0.25 gives 1.5.
	auto Draw = [&Replay]() { return 1.0f + 2.0f * Replay.GetFraction(); };
	// Thirteen draws cover the 4 Destruction and 9 Defense enemies placed before Exploration.
	// Nothing else may draw in between: one extra draw in the build would shift each later
	// cooldown and the mirror.
	for (int32 Index = 0; Index < 13; ++Index)
	{
		Cooldowns.push_back(Draw());
	}
	// A single draw picks the side: a fraction below 0.5 truncates to 0 and keeps the layout, one
	// of 0.5 or more truncates to 1 and flips the signals' Y.
	const double Mirror = static_cast<int32>(2.0f * Replay.GetFraction()) != 0 ? -1.0 : 1.0;
	// The remaining eleven are 4 Exploration enemies, 6 sector guards and the guardian, for 24 in
	// total.
	for (int32 Index = 0; Index < 11; ++Index)
	{
		Cooldowns.push_back(Draw());
	}

	// Props: couplers, core, station, three signals, with ids taken between the enemies.
	struct FPropExpect
	{
		int32 Id;
		int32 Kind;
		int32 Objective;
		double X;
		double Y;
		float Health;
	};
	// Ids show the placement order. Destruction's three props take 40 to 42 before its enemies
	// take 43 to 46, then the station takes 47, and so on. X is the objective's sector centre plus
	// an offset.
	const FPropExpect Props[] = {
		{40, EKVPropKind::Coupler, 0, 32.0 * H - 3.0 * H, -3.5 * H, 70.0f},
		{41, EKVPropKind::Coupler, 0, 32.0 * H + 3.0 * H, 3.5 * H, 70.0f},
		{42, EKVPropKind::Core, 0, 32.0 * H, 0.0, 140.0f},
		{47, EKVPropKind::Station, 1, 64.0 * H, 0.0, 250.0f},
		{57, EKVPropKind::Signal, 2, 96.0 * H - 5.0 * H, -5.0 * H * Mirror, 100.0f},
		{58, EKVPropKind::Signal, 2, 96.0 * H + 5.0 * H, 4.0 * H * Mirror, 100.0f},
		{59, EKVPropKind::Signal, 2, 96.0 * H - 3.0 * H, 5.0 * H * Mirror, 100.0f},
	};
	ASSERT_EQ(GameMode->Props.Num(), 7);
	for (int32 Index = 0; Index < 7; ++Index)
	{
		SCOPED_TRACE(Index);
		const FKVPropState& State = GameMode->Props[Index]->State;
		EXPECT_EQ(State.Id, Props[Index].Id);
		EXPECT_EQ(State.Kind, Props[Index].Kind);
		EXPECT_EQ(State.Objective, Props[Index].Objective);
		EXPECT_EQ(State.Health, Props[Index].Health);
		EXPECT_TRUE(State.Location.Equals(FVector(Props[Index].X, Props[Index].Y, 0.3 * H), Tolerance));
	}

	struct FEnemyExpect
	{
		int32 Id;
		int32 Kind;
		int32 Room;
		int32 Wave;
	};
	// Each family cycles through its three kinds. For Defensa, wave 1 slot 2 gives entry (1 + 2)
	// mod 3 = 0, which is kind 0, id 53. The sector guards follow (room + slot) mod 5: room 3 gets
	// kinds 3 and 4, room 5 gets 0 and 1.
	const FEnemyExpect Expected[] = {
		{43, 0, 2, -1}, {44, 3, 2, -1}, {45, 1, 2, -1}, {46, 0, 2, -1},                 // Destruccion 0, 3, 1
		{48, 0, 4, 0}, {49, 1, 4, 0}, {50, 3, 4, 0}, {51, 1, 4, 1}, {52, 3, 4, 1},      // Defensa 0, 1, 3 by w + j
		{53, 0, 4, 1}, {54, 3, 4, 2}, {55, 0, 4, 2}, {56, 1, 4, 2},                     //
		{60, 2, 6, -1}, {61, 0, 6, -1}, {62, 3, 6, -1}, {63, 2, 6, -1},                 // Exploracion 2, 0, 3
		{64, 1, 1, -1}, {65, 2, 1, -1}, {66, 3, 3, -1}, {67, 4, 3, -1}, {68, 0, 5, -1}, // sector guards
		{69, 1, 5, -1}, {70, 5, 8, -1},                                                 // and the guardian
	};
	ASSERT_EQ(GameMode->Enemies.Num(), 24);
	for (int32 Index = 0; Index < 24; ++Index)
	{
		SCOPED_TRACE(Index);
		const FKVEnemyState& State = GameMode->Enemies[Index]->State;
		EXPECT_EQ(State.Id, Expected[Index].Id);
		EXPECT_EQ(State.Kind, Expected[Index].Kind);
		EXPECT_EQ(State.Room, Expected[Index].Room);
		EXPECT_EQ(State.Wave, Expected[Index].Wave);
		EXPECT_EQ(State.Health, GetEnemyMaxHealth(State.Kind));
		EXPECT_FLOAT_EQ(State.Cooldown, Cooldowns[Index]);
	}
	const FKVEnemyState& Guardian = GameMode->Enemies[23]->State;
	EXPECT_TRUE(Guardian.Location.Equals(FVector(128.0 * H + 2.0 * H, 0.0, 0.675 * H + 5.0), Tolerance));
	// 0.2857143 H is 100 cm, so the enemy's centre is 105 cm above the floor. Its X is sector 2's
	// 32 H less 3 H.
	EXPECT_TRUE(GameMode->Enemies[0]->State.Location.Equals(FVector(29.0 * H, 3.0 * H, 0.2857143 * H + 5.0), 0.01));
	// Spawned counts enemies but not props, while both use up ids: 40 + 24 + 7 = 71.
	EXPECT_EQ(Run().Spawned, 24);
	EXPECT_EQ(Run().NextId, 71);
	EXPECT_EQ(GameMode->StatusText,
		FString(TEXT("Tres objetivos distintos, guardian y extraccion. El botin sigue en riesgo hasta salir.")));
	// The loot stream is seeded by the build, and its current seed still equals the initial one,
	// so placing the level drew nothing from it.
	EXPECT_EQ(GameMode->LootStream.GetInitialSeed(), Run().LootSeed);
	EXPECT_EQ(GameMode->LootStream.GetCurrentSeed(), Run().LootSeed);
}

TEST_F(FKVLevelBuildTest, VariantSwapAndFirstRevisionKindsStayInRange)
{
	struct FKindCase
	{
		const char* Name;
		int32 Seed;
		int32 Revision;
		int32 Variant;
		int32 ForbiddenKind; // -1: none
	};
	const FKindCase Cases[] = {
		{"Variant1NoHarrier", 73129, 3, 1, EKVEnemyKind::CatwalkHarrier},
		{"Variant2NoRifleman", 73129, 3, 2, EKVEnemyKind::RelayRifleman},
		{"Revision1NegativeSeed", -7, 1, 0, -1},
	};
	// The revision 1 case must stay last, because the checks after the loop read the level it
	// leaves behind.
	for (const FKindCase& Case : Cases)
	{
		SCOPED_TRACE(Case.Name);
		PrepareRun(Case.Seed, Case.Revision, Case.Variant, false);
		SetHandRoute();
		SetFamilies({EKVObjectiveFamily::Transport, EKVObjectiveFamily::Survival, EKVObjectiveFamily::Exploration});
		GameMode->BuildExpedition(false);
		int32 Guardians = 0;
		for (const AKVEnemy* Enemy : GameMode->Enemies)
		{
			EXPECT_GE(Enemy->State.Kind, 0);
			EXPECT_LE(Enemy->State.Kind, 5);
			// Kinds are never negative, so -1 in the table lets this pass for a case that forbids
			// nothing.
			EXPECT_NE(Enemy->State.Kind, Case.ForbiddenKind);
			Guardians += Enemy->State.Kind == EKVEnemyKind::Guardian ? 1 : 0;
		}
		EXPECT_EQ(Guardians, 1);
	}
	// Revision 1 with seed -7: Seed mod 5 is taken as 3, so the Transporte enemies are (i + 3) mod 5.
	const int32 Expected[4] = {3, 4, 0, 1};
	for (int32 Index = 0; Index < 4; ++Index)
	{
		EXPECT_EQ(GameMode->Enemies[Index]->State.Kind, Expected[Index]);
	}
	// Supervivencia's nine wave enemies: (w + j + 3) mod 5, all in room 4 under revision 1.
	for (int32 Index = 0; Index < 9; ++Index)
	{
		const int32 Wave = Index / 3;
		const int32 Slot = Index % 3;
		// The first objective's four enemies come before the waves, hence the offset of 4. For
		// Index 5, wave 1 and slot 2 give (1 + 2 + 3) mod 5 = 1.
		EXPECT_EQ(GameMode->Enemies[4 + Index]->State.Kind, (Wave + Slot + 3) % 5);
		EXPECT_EQ(GameMode->Enemies[4 + Index]->State.Room, 4);
	}
}

TEST_F(FKVLevelBuildTest, SurvivalSecondWaveStandsInTheNextRoomFromRevisionTwo)
{
	PrepareRun(5, 2, 0, false);
	SetHandRoute();
	SetFamilies({EKVObjectiveFamily::Destruction, EKVObjectiveFamily::Survival, EKVObjectiveFamily::Destruction});
	GameMode->BuildExpedition(false);
	for (int32 Index = 0; Index < 9; ++Index)
	{
		const FKVEnemyState& State = GameMode->Enemies[4 + Index]->State;
		// Only wave 1 moves on to room 5; waves 0 and 2 stay in the objective's own room 4.
		EXPECT_EQ(State.Room, State.Wave == 1 ? 5 : 4);
		constexpr int32 SurvivalKinds[3] = {2, 1, 4};
		// Wave and slot together pick the entry: a wave 1 enemy at Index 4 has slot 1, so it takes
		// entry 2, kind 4.
		EXPECT_EQ(State.Kind, SurvivalKinds[(State.Wave + Index % 3) % 3]);
	}
}

TEST_F(FKVLevelBuildTest, RestoreBuildRespawnsExactlyTheSavedRecordsWithoutDrawing)
{
	PrepareRun(73129, 3, 2, false);
	SetHandRoute();
	SetFamilies({EKVObjectiveFamily::Defense, EKVObjectiveFamily::Transport, EKVObjectiveFamily::Destruction});
	GameMode->BuildExpedition(false);
	// The records a save would write, one of each changed so nothing is regenerated.
	for (AKVEnemy* Enemy : GameMode->Enemies)
	{
		// Copies the live actor states into the run, since the restore build takes its enemies,
		// props and shots from these records.
		Run().Enemies.Add(Enemy->State);
	}
	for (AKVProp* Prop : GameMode->Props)
	{
		Run().Props.Add(Prop->State);
	}
	Run().Enemies[3].Health = 7.0f;
	Run().Enemies[4].Dead = true;
	Run().Enemies[4].Health = 0.0f;
	Run().Props[0].Used = true;
	FKVShotState Shot;
	Shot.Id = 999;
	Shot.Hostile = true;
	Shot.HostileArea = true;
	Shot.FlightRemaining = 0.5f;
	Shot.Location = FVector(H, 2.0 * H, 3.0 * H);
	Run().Shots.Add(Shot);
	// Differs from the seed used by the first build, so finding 12345 in the stream at the end
	// proves that the restore seeded it again from the run and drew nothing since.
	Run().LootSeed = 12345;

	// The profile goes through real serialisation, so a field that isn't saved would come back
	// changed and make the comparison fail or the restored level differ.
	TArray<uint8> Bytes;
	ASSERT_TRUE(FSaveGameSystem::SaveGameToMemory(Instance->Profile, Bytes));
	UKVProfile* Loaded = Cast<UKVProfile>(FSaveGameSystem::LoadGameFromMemory(Bytes));
	ASSERT_NE(Loaded, nullptr);
	Instance->Profile = Loaded;
	// A copy by value, taken after the loaded profile is put in place and before the rebuild, so
	// changes the rebuild makes to the run can't leak into the expected values.
	const FKVRun Saved = Run();

	GameMode->BuildExpedition(true);
	ASSERT_EQ(GameMode->Enemies.Num(), Saved.Enemies.Num());
	for (int32 Index = 0; Index < Saved.Enemies.Num(); ++Index)
	{
		EXPECT_EQ(GameMode->Enemies[Index]->State, Saved.Enemies[Index]);
		// Dead enemies are restored as hidden actors, not left out, which keeps the actor array
		// lined up index by index with the saved records.
		EXPECT_EQ(GameMode->Enemies[Index]->IsHidden(), Saved.Enemies[Index].Dead);
	}
	ASSERT_EQ(GameMode->Props.Num(), Saved.Props.Num());
	for (int32 Index = 0; Index < Saved.Props.Num(); ++Index)
	{
		EXPECT_EQ(GameMode->Props[Index]->State, Saved.Props[Index]);
	}
	ASSERT_EQ(GameMode->Shots.Num(), 1);
	EXPECT_EQ(GameMode->Shots[0]->State, Saved.Shots[0]);
	// Restored actors keep their saved ids and are not counted again, so neither counter may move.
	EXPECT_EQ(Run().NextId, Saved.NextId);
	EXPECT_EQ(Run().Spawned, Saved.Spawned);
	EXPECT_EQ(Run().Enemies, Saved.Enemies);
	EXPECT_EQ(GameMode->LootStream.GetCurrentSeed(), 12345);
}

TEST_F(FKVLevelBuildTest, TrainingFieldScenesPlaceTheirEnemiesAndTheMech)
{
	// One fixed scene: three enemies in spawn order, the cooldown they share and the number of
	// scenery blocks. No objective or sector guard is expected, so Enemies holds exactly these
	// three.
	struct FSceneCase
	{
		int32 Scene;
		int32 Kinds[3];
		FVector Locations[3]; // in H, z added separately
		float Cooldown;
		int32 Blocks;
	};
	const FSceneCase Scenes[] = {
		{0, {0, 0, 0}, {FVector(-1.0, 0.0, 0.0), FVector(-0.2, 0.0, 0.0), FVector(0.6, 0.0, 0.0)}, 3600.0f, 5},
		{1, {0, 0, 0}, {FVector(-1.5, -0.24, 0.0), FVector(-1.5, 0.0, 0.0), FVector(-1.5, 0.24, 0.0)}, 3600.0f, 5},
		{2, {1, 2, 0}, {FVector(1.0, -1.5, 0.0), FVector(2.0, 0.0, 0.0), FVector(3.0, 1.5, 0.0)}, 2.0f, 7},
	};
	for (const FSceneCase& Case : Scenes)
	{
		SCOPED_TRACE(Case.Scene);
		PrepareRun(42000 + Case.Scene, 3, 0, false);
		Run().Lab = true;
		Run().TrialScene = Case.Scene;
		Run().Spawned = 0;
		// Damage and a mod are set beforehand so that the checks below prove the scene clears
		// them; from a fresh run they could pass without any reset.
		Run().DamageTaken = 12.0f;
		Run().Mods = {1};
		// 777 is a marker: an ordinary build would overwrite it with the run's loot seed, so
		// finding it afterwards shows that the scene left the stream alone.
		GameMode->LootStream.Initialize(777);
		GameMode->BuildExpedition(false);
		EXPECT_EQ(GameMode->Scenery.Num(), Case.Blocks);
		ASSERT_EQ(GameMode->Enemies.Num(), 3);
		for (int32 Index = 0; Index < 3; ++Index)
		{
			const FKVEnemyState& State = GameMode->Enemies[Index]->State;
			EXPECT_EQ(State.Kind, Case.Kinds[Index]);
			EXPECT_EQ(State.Room, 0);
			EXPECT_EQ(State.Cooldown, Case.Cooldown);
			EXPECT_EQ(State.Health, GetEnemyMaxHealth(State.Kind));
			EXPECT_TRUE(
				State.Location.Equals(Case.Locations[Index] * H + FVector(0.0, 0.0, 0.2857143 * H + 5.0), 0.01));
		}
		// Scene enemies don't count as spawned, unlike those of an expedition.
		EXPECT_EQ(Run().Spawned, 0);
		EXPECT_EQ(Run().DamageTaken, 0.0f);
		EXPECT_EQ(Run().Mods.Num(), 0);
		// The mech starts at X = -1050 cm and 0.5 H + 5 = 180 cm up. The actor itself is compared
		// with a looser 1 cm tolerance.
		EXPECT_TRUE(Run().Player.Location.Equals(FVector(-3.0 * H, 0.0, 0.5 * H + 5.0), Tolerance));
		EXPECT_NEAR(Run().Player.Rotation.Pitch, -8.0, Tolerance);
		EXPECT_TRUE(GameMode->Robot->GetActorLocation().Equals(Run().Player.Location, 1.0));
		EXPECT_EQ(GameMode->StatusText,
			FString(TEXT("ENSAYO FIJO SIN RECOMPENSAS // ESC: repetir escena o volver a "
						 "base. Equipo congelado durante la prueba.")));
		EXPECT_EQ(GameMode->LootStream.GetCurrentSeed(), 777) << "the loot stream is not touched";
	}
}

TEST_F(FKVLevelBuildTest, TrainingRouteGuardianHasFourHundredHealth)
{
	PrepareRun(42017, 3, 0, false);
	SetHandRoute();
	SetFamilies({EKVObjectiveFamily::Destruction, EKVObjectiveFamily::Defense, EKVObjectiveFamily::Destruction});
	Run().Lab = true;
	// With Lab set, a scene number of -1 asks for the full route instead of one of the fixed
	// scenes, so the guardian appears in room 8 and is the last enemy placed.
	Run().TrialScene = -1;
	GameMode->BuildExpedition(false);
	const AKVEnemy* Guardian = GameMode->Enemies.Last();
	EXPECT_EQ(Guardian->State.Kind, EKVEnemyKind::Guardian);
	EXPECT_EQ(Guardian->State.Room, 8);
	EXPECT_EQ(Guardian->State.Health, 400.0f);
	EXPECT_EQ(GameMode->StatusText,
		FString(TEXT("CAMPO DE PRUEBA: sin recompensas. Cambia equipo solo al volver a la base.")));
}

TEST_F(FKVLevelBuildTest, SectorPointOutsideTheRouteWarnsAndUsesTheNearestSector)
{
	PrepareRun(1, 3, 0, false);
	SetHandRoute();
	Run().Chunks[9].Yaw = 90.0f;
	// Index 12 is pulled back to sector 9, whose yaw of 90 turns the offset (H, 0, 0) into (0, H,
	// 0), giving (144 H, H, 0). Index -3 below falls back to sector 0.
	EXPECT_TRUE(GameMode->GetSectorPoint(12, FVector(H, 0.0, 0.0)).Equals(FVector(144.0 * H, H, 0.0), Tolerance));
	EXPECT_TRUE(GameMode->GetSectorPoint(-3, FVector(0.0, H, 0.0)).Equals(FVector(0.0, H, 0.0), Tolerance));
	// Objective 1 lies in sector 4, at 64 H. That is inside the route, so this call adds no
	// warning to the count.
	EXPECT_TRUE(GameMode->GetObjectivePoint(1).Equals(FVector(64.0 * H, 0.0, 0.0), Tolerance));
	Run().Chunks.Reset();
	// With no sectors at all the offset itself is returned with its height replaced by 0. This is
	// the third call that warns.
	EXPECT_TRUE(GameMode->GetSectorPoint(4, FVector(2.0, 3.0, 9.0)).Equals(FVector(2.0, 3.0, 0.0), Tolerance));
	int32 Warnings = 0;
	for (const std::string& Line : Log->Lines())
	{
		Warnings += Line.find("GetSectorPoint") != std::string::npos ? 1 : 0;
	}
	EXPECT_EQ(Warnings, 3) << "one warning per point asked outside the route";
}

TEST_F(FKVLevelBuildTest, ControlRunWithSamplesGetsThreeCollisionFreeCues)
{
	// Lists the bounds of each component with collision, in scenery order, as text. Two builds
	// with equal lists block movement in the same places, whatever decoration has been added.
	auto CollisionSignature = [this]()
	{
		std::vector<std::string> Signature;
		for (const AActor* Block : GameMode->Scenery)
		{
			TArray<UPrimitiveComponent*> Parts;
			Block->GetComponents(Parts);
			for (const UPrimitiveComponent* Part : Parts)
			{
				if (Part->IsCollisionEnabled())
				{
					Signature.push_back(Part->GetBounds().ToString().ToUtf8());
				}
			}
		}
		return Signature;
	};
	PrepareRun(73129, 3, 0, false);
	SetHandRoute();
	SetFamilies({EKVObjectiveFamily::Destruction, EKVObjectiveFamily::Control, EKVObjectiveFamily::Exploration});
	GameMode->BuildExpedition(false);
	const std::vector<std::string> Without = CollisionSignature();
	EXPECT_EQ(CountTag(AKVGameMode::CuencaCueTag), 0);

	Run().TechnicalSamples = true;
	GameMode->BuildExpedition(false);
	// Technical samples bring posts and beams as well as cues, so equality here shows that none of
	// them adds collision.
	EXPECT_EQ(CollisionSignature(), Without);
	int32 Cues = 0;
	for (const AActor* Block : GameMode->Scenery)
	{
		if (!Block->ActorHasTag(FName(AKVGameMode::CuencaCueTag)))
		{
			continue;
		}
		// Cues are numbered from 0 in spawn order, and Cues doubles as the index expected for the
		// next one.
		EXPECT_TRUE(Block->ActorHasTag(FName(*FString::Printf(TEXT("KV_CUENCA_CUE_%d"), Cues))));
		TArray<UPrimitiveComponent*> Parts;
		Block->GetComponents(Parts);
		constexpr int32 PartsPerCue[3] = {4, 2, 2};
		EXPECT_EQ(Parts.Num(), PartsPerCue[Cues]) << "the block and its cube parts";
		for (const UPrimitiveComponent* Part : Parts)
		{
			EXPECT_FALSE(Part->IsCollisionEnabled());
		}
		// Cues stand at the Control objective's sector (4).
		EXPECT_NEAR(Block->GetActorLocation().X, 64.0 * H + (Cues == 2 ? -5.0 : -5.8) * H, Tolerance);
		++Cues;
	}
	EXPECT_EQ(Cues, 3);

	// Samples are still on and the plan still has a Control objective, so the training flag is
	// what removes the cues.
	Run().Lab = true;
	GameMode->BuildExpedition(false);
	EXPECT_EQ(CountTag(AKVGameMode::CuencaCueTag), 0) << "a training run never gets cues";
}

TEST_F(FKVLevelBuildTest, EscortAndEnemyShotTakeTheNextIds)
{
	PrepareRun(73129, 3, 0, false);
	SetHandRoute();
	Run().NextId = 500;
	Run().Spawned = 0;
	// The guardian comes from a hand-made record that carries its own id. SpawnEnemy neither takes
	// an id nor adds to Spawned, which is why the escort below still gets 500 and brings Spawned
	// to 1.
	FKVEnemyState GuardianRecord;
	GuardianRecord.Id = 1;
	GuardianRecord.Kind = EKVEnemyKind::Guardian;
	GuardianRecord.Room = 8;
	GuardianRecord.Location = FVector(130.0 * H, 0.0, H);
	AKVEnemy* Guardian = GameMode->SpawnEnemy(GuardianRecord);
	GameMode->SummonGuardianEscort(Guardian);
	ASSERT_EQ(GameMode->Enemies.Num(), 2);
	const FKVEnemyState& Escort = GameMode->Enemies[1]->State;
	EXPECT_EQ(Escort.Id, 500);
	EXPECT_EQ(Escort.Kind, EKVEnemyKind::PassCloser);
	EXPECT_EQ(Escort.Health, 100.0f);
	EXPECT_TRUE(Escort.Location.Equals(FVector(126.0 * H, 2.0 * H, 0.2857143 * H + 10.0), 0.01));
	EXPECT_EQ(Guardian->State.AddsUsed, 1);
	EXPECT_EQ(Run().Spawned, 1);
	GameMode->SummonGuardianEscort(Guardian);
	EXPECT_EQ(GameMode->Enemies.Num(), 2) << "no second escort while one lives";
	// Marking an escort dead frees the way for the next one. The second summon after this is
	// refused by the limit of two, leaving the guardian and two escorts in Enemies, as dead ones
	// are not removed.
	GameMode->Enemies[1]->State.Dead = true;
	GameMode->SummonGuardianEscort(Guardian);
	GameMode->Enemies.Last()->State.Dead = true;
	GameMode->SummonGuardianEscort(Guardian);
	EXPECT_EQ(GameMode->Enemies.Num(), 3) << "at most two escorts";

	AKVProjectile* Shot = GameMode->FireEnemyShot(Guardian, FVector(0.0, 1.0, 0.0), 18.0f, 5.0f);
	ASSERT_NE(Shot, nullptr);
	// The escorts took 500 and 501, and the refused summons used no id, so the shot gets 502.
	EXPECT_EQ(Shot->State.Id, 502);
	EXPECT_EQ(Shot->State.OwnerId, 1);
	EXPECT_TRUE(Shot->State.Hostile);
	EXPECT_EQ(Shot->State.Element, EKVElement::Earth);
	// The shot starts 0.3 H from the shooter along the firing direction. The last argument, 5, is
	// a speed in height units, so the velocity is 5 H, and the shot has 8 H = 2800 cm left to
	// travel.
	EXPECT_TRUE(Shot->State.Location.Equals(FVector(130.0 * H, 0.3 * H, H), Tolerance));
	EXPECT_TRUE(Shot->State.Velocity.Equals(FVector(0.0, 5.0 * H, 0.0), Tolerance));
	EXPECT_NEAR(Shot->State.Remaining, 8.0 * H, Tolerance);
}
} // namespace

namespace
{
// Seeds 1..100 at three builds and three route variants, with the routes and plans a deployment makes: every
// enemy capsule and prop stands clear of the blocking blocks with walkable floor right under it, and no variant
// cover's bounds touch an enemy capsule's or a prop's.
TEST_F(FKVLevelBuildTest, GeneratedLevelsKeepActorsClearAndOnFloor)
{
	struct FScale
	{
		float ReferenceHeight;
		float ReferenceWidth;
	};
	// Height units of 262.5, 350 and 525 cm, each with a different reference width, so clearances
	// are tested on small and large levels.
	const FScale Scales[] = {{150.0f, 130.0f}, {200.0f, 90.0f}, {300.0f, 70.0f}};
	// Floors up to 48 degrees count as walkable: the upward part of the surface normal must be at
	// least cos(48°), about 0.669.
	const double WalkableZ = std::cos(FMath::DegreesToRadians(48.0));
	int32 Builds = 0;
	for (const FScale& Scale : Scales)
	{
		for (int32 Variant = 0; Variant < 3; ++Variant)
		{
			for (int32 Seed = 1; Seed <= 100; ++Seed)
			{
				PrepareRun(Seed, 3, Variant, false, Scale.ReferenceHeight, Scale.ReferenceWidth);
				SetGeneratedRoute(KVRoute::MaxAttemptBudget);
				// Seeds whose route or plan comes out incomplete are skipped here; the count at
				// the end limits how many may be.
				if (Run().Chunks.Num() < 10 || Run().Objectives.Num() != 3)
				{
					continue;
				}
				GameMode->BuildExpedition(false);
				++Builds;
				const double Unit = GameMode->GetHeightUnit();
				const std::string Where = "seed " + std::to_string(Seed) + " variant " + std::to_string(Variant) + " H "
					+ std::to_string(Unit);

				// Pawns and this build's props are ignored, so only level blocks can cause an
				// overlap or serve as floor. Otherwise a prop would overlap itself, and an enemy
				// could appear to stand on one. The list is made anew for each build because the
				// props are.
				FCollisionQueryParams Params;
				Params.bIgnorePawns = true;
				for (const AKVProp* Prop : GameMode->Props)
				{
					Params.AddIgnoredActor(Prop);
				}
				std::vector<FBox> ActorBoxes;
				auto CheckStanding = [&](const AActor* Actor, const FCollisionShape& Shape, double HalfHeight)
				{
					const FVector Location = Actor->GetActorLocation();
					EXPECT_FALSE(
						World->OverlapBlockingTestByChannel(Location, FQuat::Identity, ECC_Pawn, Shape, Params))
						<< Where << " " << Actor->GetName().ToUtf8() << " overlaps a block";
					FHitResult Floor;
					const FVector Bottom = Location - FVector(0.0, 0.0, HalfHeight);
					// Starts 1 cm above the actor's bottom so that a floor exactly at that height
					// is still crossed, and ends 0.2 of the height unit below it, 70 cm at 350. A
					// larger gap counts as having no floor.
					const bool bFloor = World->LineTraceSingleByChannel(Floor, Bottom + FVector(0.0, 0.0, 1.0),
						Bottom - FVector(0.0, 0.0, 0.2 * Unit), ECC_Visibility, Params);
					EXPECT_TRUE(bFloor && Floor.ImpactNormal.Z >= WalkableZ)
						<< Where << " " << Actor->GetName().ToUtf8() << " has no walkable floor under it";
				};
				for (const AKVEnemy* Enemy : GameMode->Enemies)
				{
					const UCapsuleComponent* Capsule = Enemy->GetCapsuleComponent();
					// The scaled size is read from the spawned capsule, so the check follows each
					// enemy's real dimensions at this scale.
					const double Radius = Capsule->GetScaledCapsuleRadius();
					const double Half = Capsule->GetScaledCapsuleHalfHeight();
					CheckStanding(Enemy, FCollisionShape::MakeCapsule(Radius, Half), Half);
					ActorBoxes.push_back(Capsule->GetBounds());
				}
				for (const AKVProp* Prop : GameMode->Props)
				{
					// Shrunk by 1 cm: a prop rests on its floor, and resting is not overlapping.
					const FVector Half = Prop->Shape->GetRelativeScale3D() * 50.0 - FVector(1.0);
					// The box is the shrunk one, but 1 cm is added back to the half height so that
					// the floor trace starts from the prop's true bottom.
					CheckStanding(Prop, FCollisionShape::MakeBox(Half), Half.Z + 1.0);
					ActorBoxes.push_back(Prop->Shape->GetBounds());
				}
				for (const AActor* Block : GameMode->Scenery)
				{
					if (!Block->ActorHasTag(FName(AKVGameMode::VariantCoverTag)))
					{
						continue;
					}
					// Compares axis-aligned bounds, which is stricter than the real shapes: a
					// turned cover that only comes near an actor can already fail.
					const FBox CoverBox = Block->GetComponentsBoundingBox();
					for (const FBox& ActorBox : ActorBoxes)
					{
						EXPECT_FALSE(CoverBox.Intersect(ActorBox)) << Where << " a variant cover touches an actor";
					}
				}
				// Stops at the first level with a failure, whose seed, variant and height unit are
				// in the message, instead of repeating similar errors over hundreds of builds.
				if (HasFailure())
				{
					return;
				}
			}
		}
	}
	// Three scales, three variants and 100 seeds give 900 tries. Needing more than 800 built
	// levels keeps the skip above from quietly emptying the test.
	EXPECT_GT(Builds, 800);
}
} // namespace
