/*
 * Checks how the game mode lights the scene, builds the base and reacts to its start switches. The
 * expected base is computed here from the height unit and the reference size, then compared block
 * by block with the spawned scenery. The lifecycle cases separate what exists before the first
 * frame, namely lights and sky, from what the first frame's deferred start adds: mech, blocks and
 * menu. That order matters, because clearing the world removes only the blocks and leaves the
 * lighting.
 */
#include "Korvanthel/World/KVGameMode.h"

#include "Core/CommandLine.h"
#include "Engine/AssetRegistry.h"
#include "Engine/DirectionalLight.h"
#include "Engine/DirectionalLightComponent.h"
#include "Engine/MaterialInstanceDynamic.h"
#include "Engine/PlayerInput.h"
#include "Engine/SkyLight.h"
#include "Engine/SkyLightComponent.h"
#include "Engine/StaticMesh.h"
#include "Engine/StaticMeshActor.h"
#include "Engine/StaticMeshComponent.h"

#include "Korvanthel/Actors/KVPawn.h"
#include "Korvanthel/Actors/KVProp.h"
#include "Korvanthel/Data/KVCatalogue.h"

#include "Game/Support/KVGameModeFixture.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace
{
// Places are compared in centimetres, which leaves room for the height unit being derived from
// float input.
constexpr double PlaceToleranceCm = 1e-3;
constexpr float ColorTolerance = 1e-6f;
const FName Tint(TEXT("Tint"));

// One expected block. Location is its centre, so a block resting on the ground has half its height
// as Z.
struct FExpectedBlock
{
	std::string Name;
	FVector Location;
	FVector Size; // centimetres
	FLinearColor Color;
	bool bBlocking;
};

// The base's blocks in spawn order, written out from the layout of the base for a build of height unit H and
// a reference of RefHeight x RefWidth centimetres.
std::vector<FExpectedBlock> ExpectedBaseBlocks(double H, double RefHeight, double RefWidth)
{
	const FLinearColor Wall(0.14f, 0.23f, 0.25f, 1.0f);
	const FLinearColor Cyan(0.08f, 0.55f, 0.65f, 1.0f);
	const FLinearColor Amber(0.75f, 0.42f, 0.08f, 1.0f);
	// The list order is the spawn order and is compared by index: floor, four walls, four
	// terminals and the reference make 10, the ruler marks 8 more and the raised block the 19th.
	// The floor's centre at -40 with a thickness of 80 puts its top at 0.
	std::vector<FExpectedBlock> Blocks = {
		{"Floor", {0, 0, -40}, {18 * H, 16 * H, 80}, {0.055f, 0.09f, 0.11f, 1.0f}, true},
		{"WallSouth", {0, -8 * H, 0.25 * H}, {18 * H, 50, 0.5 * H}, Wall, true},
		{"WallNorth", {0, 8 * H, 0.25 * H}, {18 * H, 50, 0.5 * H}, Wall, true},
		{"WallWest", {-9 * H, 0, 0.25 * H}, {50, 16 * H, 0.5 * H}, Wall, true},
		{"WallEast", {9 * H, 0, 0.25 * H}, {50, 16 * H, 0.5 * H}, Wall, true},
		{"Terminal0", {-4.5 * H, 2 * H, 0.3 * H}, {0.8 * H, 0.6 * H, 0.6 * H}, Cyan, true},
		{"Terminal1", {-1.5 * H, 2 * H, 0.3 * H}, {0.8 * H, 0.6 * H, 0.6 * H}, Amber, true},
		{"Terminal2", {1.5 * H, 2 * H, 0.3 * H}, {0.8 * H, 0.6 * H, 0.6 * H}, Cyan, true},
		{"Terminal3", {4.5 * H, 2 * H, 0.3 * H}, {0.8 * H, 0.6 * H, 0.6 * H}, Amber, true},
		{"Reference", {4 * H, -2 * H, RefHeight / 2}, {RefWidth, RefWidth, RefHeight}, {0.6f, 0.47f, 0.29f, 1.0f},
			true},
	};
	// Marks lie 50 cm apart from 0 to 350 whatever the height unit is, since they measure real
	// height. They are the only blocks that do not block.
	for (int32 Mark = 0; Mark < 8; ++Mark)
	{
		Blocks.push_back({"Ruler" + std::to_string(Mark), {3.5 * H, -2 * H, 50.0 * Mark}, {30, 15, 5},
			{0.8f, 0.8f, 0.6f, 1.0f}, false});
	}
	Blocks.push_back({"Raised", {-3 * H, -2 * H, 60}, {3 * H, 2 * H, 120}, {0.2f, 0.3f, 0.32f, 1.0f}, true});
	return Blocks;
}

void ExpectVectorNear(const FVector& Actual, const FVector& Expected, double Tolerance)
{
	EXPECT_NEAR(Actual.X, Expected.X, Tolerance);
	EXPECT_NEAR(Actual.Y, Expected.Y, Tolerance);
	EXPECT_NEAR(Actual.Z, Expected.Z, Tolerance);
}

// An assertion that fails in here leaves only this helper; the calling test goes on with its next
// check.
void ExpectTint(const UStaticMeshComponent& Mesh, const FLinearColor& Expected)
{
	const UMaterialInterface* Material = Mesh.GetMaterial(0);
	ASSERT_NE(Material, nullptr);
	FLinearColor Color;
	ASSERT_TRUE(Material->GetVectorParameterValue(Tint, Color));
	EXPECT_NEAR(Color.R, Expected.R, ColorTolerance);
	EXPECT_NEAR(Color.G, Expected.G, ColorTolerance);
	EXPECT_NEAR(Color.B, Expected.B, ColorTolerance);
	EXPECT_NEAR(Color.A, Expected.A, ColorTolerance);
}

struct FBaseCase
{
	const char* Name;
	float RefHeight;
	float RefWidth;
	double ExpectedH;
};

// The height unit is 1.75 times the reference height: 200 gives 350 and 300 gives 525. The second
// row also shows that the width has no part in it.
const FBaseCase BaseCases[] = {
	{"Default200x90", 200.0f, 90.0f, 350.0},
	{"Tall300x150", 300.0f, 150.0f, 525.0},
};

class FKVGameModeBaseTest : public FKVGameModeFixture, public testing::WithParamInterface<FBaseCase>
{
};

TEST_P(FKVGameModeBaseTest, BuildsTheNineteenBlocksAndPlacesTheMech)
{
	const FBaseCase& Case = GetParam();
	StartGameInBase();
	Instance->Profile->Loadout.ReferenceHeight = Case.RefHeight;
	Instance->Profile->Loadout.ReferenceWidth = Case.RefWidth;
	// Cleared so that the 7 s checked at the end can only come from the build.
	GameMode->StatusSeconds = 0.0f;
	GameMode->BuildBase();
	// Built twice on purpose: the second build must replace the first, or the count below would
	// exceed 19.
	GameMode->BuildBase();

	ASSERT_NEAR(GameMode->GetHeightUnit(), Case.ExpectedH, 1e-3);
	EXPECT_TRUE(GameMode->bInBase);
	const std::vector<FExpectedBlock> Expected = ExpectedBaseBlocks(Case.ExpectedH, Case.RefHeight, Case.RefWidth);
	ASSERT_EQ(GameMode->Scenery.Num(), static_cast<int32>(Expected.size()));
	for (int32 Index = 0; Index < GameMode->Scenery.Num(); ++Index)
	{
		const FExpectedBlock& Block = Expected[Index];
		SCOPED_TRACE(Block.Name);
		const AStaticMeshActor* Actor = Cast<AStaticMeshActor>(GameMode->Scenery[Index]);
		ASSERT_NE(Actor, nullptr);
		const UStaticMeshComponent* Mesh = Actor->GetStaticMeshComponent();
		ExpectVectorNear(Actor->GetActorLocation(), Block.Location, PlaceToleranceCm);
		// The cube mesh is 100 cm wide, so a size in centimetres times 0.01 is its scale.
		ExpectVectorNear(Actor->GetActorScale3D(), Block.Size * 0.01, 1e-6);
		EXPECT_EQ(Actor->GetActorRotation(), FRotator::ZeroRotator);
		ASSERT_NE(Mesh->GetStaticMesh(), nullptr);
		EXPECT_EQ(Mesh->GetStaticMesh()->GetName(), FString(TEXT("Cube")));
		ExpectTint(*Mesh, Block.Color);
		// The component has to use its own profile and not the mesh's default collision, or the
		// marks could block after all.
		EXPECT_FALSE(Mesh->bUseDefaultCollision);
		EXPECT_EQ(Mesh->GetCollisionProfileName(), FName(Block.bBlocking ? TEXT("BlockAll") : TEXT("NoCollision")));
		EXPECT_EQ(Mesh->GetBodyCollisionEnabled(),
			Block.bBlocking ? ECollisionEnabled::QueryAndPhysics : ECollisionEnabled::NoCollision);
		EXPECT_EQ(Actor->GetActorEnableCollision(), Block.bBlocking);
	}

	const AKVPawn* Mech = GameMode->Robot;
	const double H = Case.ExpectedH;
	ExpectVectorNear(Mech->GetActorLocation(), FVector(0.0, -3.0 * H, 0.5 * H + 5.0), PlaceToleranceCm);
	// The view tilts down by 8 degrees, while the mech's body takes only the yaw. Yaw 90 faces +Y,
	// from -3 height units towards the terminals at 2.
	EXPECT_EQ(Mech->GetController()->GetControlRotation(), FRotator(-8.0, 90.0, 0.0));
	EXPECT_EQ(Mech->GetActorRotation(), FRotator(0.0, 90.0, 0.0));
	// Building the base refills the mech to the health its current loadout gives.
	EXPECT_EQ(Mech->State.Health, Mech->Stats.Stats[EKVMechStat::Health]);
	EXPECT_GT(Mech->State.Health, 0.0f);
	EXPECT_EQ(GameMode->StatusText, FString(TEXT("BASE // Equipo y mods se preparan aqui. [E]: terminal. ESC: menu.")));
	EXPECT_EQ(GameMode->StatusSeconds, 7.0f);
}

INSTANTIATE_TEST_SUITE_P(Table, FKVGameModeBaseTest, testing::ValuesIn(BaseCases),
	[](const testing::TestParamInfo<FBaseCase>& Info) { return std::string(Info.param.Name); });

using FKVGameModeLifecycleTest = FKVGameModeFixture;

TEST_F(FKVGameModeLifecycleTest, DefaultReferenceGivesTheDocumentedBlocks)
{
	StartGameInBase();
	ASSERT_EQ(GameMode->Scenery.Num(), 19);
	const AActor* Floor = GameMode->Scenery[0];
	ExpectVectorNear(Floor->GetActorLocation(), FVector(0.0, 0.0, -40.0), PlaceToleranceCm);
	// Worked out with H at 350: 18 * 350 is 6300 cm and 16 * 350 is 5600 cm, so the scales are 63
	// and 56, and 80 cm of thickness gives 0.8.
	ExpectVectorNear(Floor->GetActorScale3D(), FVector(63.0, 56.0, 0.8), 1e-6);
	// Index 9 follows the floor, four walls and four terminals. It stands at 4 * 350 and -2 * 350,
	// with its centre at half of 200 cm.
	const AActor* Reference = GameMode->Scenery[9];
	ExpectVectorNear(Reference->GetActorLocation(), FVector(1400.0, -700.0, 100.0), PlaceToleranceCm);
	ExpectVectorNear(Reference->GetActorScale3D(), FVector(0.9, 0.9, 2.0), 1e-6);
}

TEST_F(FKVGameModeLifecycleTest, BeginPlayLightsTheSceneAndTheFirstFrameStartsTheBase)
{
	// Starts without running a frame, so the checks up to RunFrames see only what the start of
	// play makes.
	StartGame("");
	TArray<AActor*> Suns;
	World->GetActorsOfClass(ADirectionalLight::StaticClass(), Suns);
	// The main light is spawned first and the fill second; the checks below rely on that order.
	ASSERT_EQ(Suns.Num(), 2);
	const UDirectionalLightComponent* Main = Cast<ADirectionalLight>(Suns[0])->GetLightComponent();
	const UDirectionalLightComponent* Fill = Cast<ADirectionalLight>(Suns[1])->GetLightComponent();
	EXPECT_EQ(Suns[0]->GetActorRotation(), FRotator(-55.0, -35.0, 0.0));
	EXPECT_EQ(Suns[1]->GetActorRotation(), FRotator(-30.0, 145.0, 0.0));
	ExpectVectorNear(Suns[0]->GetActorLocation(), FVector(0.0, 0.0, 10000.0), 1e-9);
	EXPECT_EQ(Main->GetIntensity(), 2.0f);
	// The higher forward shading priority marks this light as the main one of the two, and it
	// alone casts shadows.
	EXPECT_EQ(Main->ForwardShadingPriority, 1);
	EXPECT_TRUE(Main->GetCastShadows());
	EXPECT_EQ(Fill->GetIntensity(), 1.0f);
	EXPECT_FALSE(Fill->GetCastShadows());
	// The colours are given in sRGB: stored linear, each channel below 1 darkens.
	EXPECT_LT(Main->GetLightColor().G, 0.91f);
	EXPECT_LT(Fill->GetLightColor().R, 0.65f);
	EXPECT_EQ(Main->GetMobility(), EComponentMobility::Movable);

	TArray<AActor*> SkyLights;
	World->GetActorsOfClass(ASkyLight::StaticClass(), SkyLights);
	ASSERT_EQ(SkyLights.Num(), 1);
	const USkyLightComponent* SkyLight = Cast<ASkyLight>(SkyLights[0])->GetLightComponent();
	EXPECT_EQ(SkyLight->GetIntensity(), 0.65f);
	EXPECT_FALSE(SkyLight->bLowerHemisphereIsBlack);
	// One capture is enough, as the sky is already in place when it is requested.
	EXPECT_EQ(SkyLight->GetCaptureRequestCount(), 1);

	TArray<AActor*> MeshActors;
	World->GetActorsOfClass(AStaticMeshActor::StaticClass(), MeshActors);
	// The sky sphere is the only mesh actor so far; the base blocks are of the same class and
	// would raise this count.
	ASSERT_EQ(MeshActors.Num(), 1);
	const AStaticMeshActor* Sky = Cast<AStaticMeshActor>(MeshActors[0]);
	EXPECT_TRUE(Sky->ActorHasTag(FName(TEXT("KV_COSMETIC_SKY"))));
	// A sphere this large surrounds the whole level, so collision on it could catch traces and
	// movement. Both the actor and its mesh are checked.
	EXPECT_FALSE(Sky->GetActorEnableCollision());
	const UStaticMeshComponent* SkyMesh = Sky->GetStaticMeshComponent();
	EXPECT_EQ(SkyMesh->GetBodyCollisionEnabled(), ECollisionEnabled::NoCollision);
	EXPECT_EQ(SkyMesh->GetCollisionProfileName(), FName(TEXT("NoCollision")));
	EXPECT_FALSE(SkyMesh->GetCastShadow());
	EXPECT_EQ(SkyMesh->GetStaticMesh()->GetName(), FString(TEXT("Sphere")));
	ExpectVectorNear(Sky->GetActorScale3D(), FVector(15000.0, 15000.0, 15000.0), 1e-9);
	ASSERT_NE(SkyMesh->GetMaterial(0), nullptr);
	EXPECT_EQ(SkyMesh->GetMaterial(0)->GetName(), FString(TEXT("M_Sky")));

	// Nothing of the base before the first frame's timer step.
	EXPECT_FALSE(GameMode->HasDeferredStartRun());
	EXPECT_EQ(GameMode->Robot, nullptr);
	// The flag is already true although nothing of the base has been built yet.
	EXPECT_TRUE(GameMode->bInBase);
	RunFrames(1);
	EXPECT_TRUE(GameMode->HasDeferredStartRun());
	ASSERT_NE(GameMode->Robot, nullptr);
	EXPECT_EQ(GameMode->Robot, World->GetFirstPlayerController()->GetPawn());
	EXPECT_EQ(GameMode->GI, Instance);
	EXPECT_EQ(GameMode->Scenery.Num(), 19);
	AKVController* Controller = GetController();
	ASSERT_NE(Controller, nullptr);
	EXPECT_GT(Controller->PlayerInput->GetActionMappings().Num(), 0);
	EXPECT_TRUE(Controller->bMenuOpen);
	EXPECT_EQ(Instance->MenuPage, FString(TEXT("MISION")));

	// The deferred start runs once: later frames and a direct call build nothing new.
	AActor* FirstFloor = GameMode->Scenery[0];
	RunFrames(3);
	GameMode->DeferredStart();
	EXPECT_EQ(GameMode->Scenery[0], FirstFloor);

	// Clearing the world keeps the lights and the sky.
	GameMode->ClearWorld();
	EXPECT_EQ(GameMode->Scenery.Num(), 0);
	EXPECT_TRUE(IsValid(Sky));
	EXPECT_TRUE(IsValid(Suns[0]) && IsValid(Suns[1]) && IsValid(SkyLights[0]));
	// Clearing destroys the actors as well as emptying the list.
	EXPECT_FALSE(IsValid(FirstFloor));
}

TEST_F(FKVGameModeLifecycleTest, WithoutTheSkyMaterialTheSkyKeepsTheShapeMaterial)
{
	FKVTestFolder EmptyContent;
	// An empty content folder makes the sky material impossible to find, while the engine's basic
	// shapes still load.
	FAssetRegistry::Get().SetContentDirOverride(EmptyContent.Path() + TEXT("/"));
	StartGame("");
	TArray<AActor*> MeshActors;
	World->GetActorsOfClass(AStaticMeshActor::StaticClass(), MeshActors);
	// Reset before the first assertion, because a failing ASSERT leaves the test at once and the
	// registry would keep the empty folder for later tests.
	FAssetRegistry::Get().SetContentDirOverride(FString());
	ASSERT_EQ(MeshActors.Num(), 1);
	const UStaticMeshComponent* SkyMesh = Cast<AStaticMeshActor>(MeshActors[0])->GetStaticMeshComponent();
	const UMaterialInstanceDynamic* Material = Cast<UMaterialInstanceDynamic>(SkyMesh->GetMaterial(0));
	ASSERT_NE(Material, nullptr);
	ASSERT_NE(Material->GetParentMaterial(), nullptr);
	EXPECT_EQ(Material->GetParentMaterial()->GetName(), FString(TEXT("BasicShapeMaterial")));
	// The fallback is tinted plain white.
	ExpectTint(*SkyMesh, FLinearColor(1.0f, 1.0f, 1.0f, 1.0f));
}

TEST_F(FKVGameModeLifecycleTest, UnderAutomationNoMenuOpens)
{
	// The switch holds back only the menu: the base is still built in full, and no exit is
	// requested.
	StartGameInBase("-KRVLAutoTest");
	ASSERT_NE(GetController(), nullptr);
	EXPECT_FALSE(GetController()->bMenuOpen);
	EXPECT_EQ(GameMode->Scenery.Num(), 19);
	EXPECT_FALSE(Engine->IsExitRequested());
}

TEST_F(FKVGameModeLifecycleTest, TheStatusLineCountsDownToZero)
{
	StartGameInBase();
	GameMode->StatusSeconds = 0.05f;
	// 0.05 less 0.02 leaves 0.03. The longer tick after it would reach -0.47, but the time stops
	// at exactly 0.
	GameMode->Tick(0.02f);
	EXPECT_NEAR(GameMode->StatusSeconds, 0.03f, 1e-6f);
	GameMode->Tick(0.5f);
	EXPECT_EQ(GameMode->StatusSeconds, 0.0f);
}

struct FPausedTickCase
{
	const char* Name;
	const char* Switches;
	bool bExpectTickWhilePaused;
};

// The rows fix how switches are read: case does not matter, the whole name must match, and the
// live expedition counts only together with automation. Automation alone, or with an unrelated
// check, does not let the game mode tick during a pause.
const FPausedTickCase PausedTickCases[] = {
	{"None", "", false},
	{"AutomationAlone", "-KRVLAutoTest", false},
	{"ActivePersistence", "-KRVLActivePersistenceTest", true},
	{"Endurance", "-KRVLEnduranceTest", true},
	{"EnduranceAutomated", "-KRVLAutoTest -KRVLEnduranceTest", true},
	{"Settings", "-kRvLsEtTiNgStEsT", true},
	{"Clarity", "-KRVLClarityTest", true},
	{"LiveWithoutAutomation", "-KRVLLiveExpedition", false},
	{"LiveAutomated", "-KRVLAutoTest -KRVLLiveExpedition", true},
	{"PrefixOnly", "-KRVLClarityTestX", false},
	{"OtherCheck", "-KRVLAutoTest -KRVLEnemyTest", false},
};

class FKVGameModePausedTickTest : public FKVGameModeFixture, public testing::WithParamInterface<FPausedTickCase>
{
};

TEST_P(FKVGameModePausedTickTest, TicksWhilePausedOnlyUnderItsSwitches)
{
	const FPausedTickCase& Case = GetParam();
	StartGame(Case.Switches);
	// The flag is settled by the time the start returns, so no frame has to run and nothing has to
	// be paused.
	EXPECT_EQ(GameMode->PrimaryActorTick.bTickEvenWhenPaused, Case.bExpectTickWhilePaused);
}

INSTANTIATE_TEST_SUITE_P(Table, FKVGameModePausedTickTest, testing::ValuesIn(PausedTickCases),
	[](const testing::TestParamInfo<FPausedTickCase>& Info) { return std::string(Info.param.Name); });
} // namespace
