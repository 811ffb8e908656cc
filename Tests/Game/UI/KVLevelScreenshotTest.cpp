// Offscreen pictures of an expedition, for people to look at (level-*.png in KV_MENU_SCREENSHOT_DIR when set): the
// route of seed 73129 seen from sector 0, and a mech tracer, a mech blast and a bomb's landing mark in front of the mech.

#include "Korvanthel/World/KVGameMode.h"

#include "Engine/DebugDrawList.h"

#include "Engine/CameraComponent.h"

#include "Korvanthel/Actors/KVPawn.h"
#include "Korvanthel/Actors/KVProjectile.h"
#include "Korvanthel/Data/KVCatalogue.h"
#include "Korvanthel/UI/KVController.h"

#include "Game/Support/KVMenuTestSupport.h"

namespace
{
using KVMenuTest::EMenuRenderer;

class FKVLevelScreenshot : public KVMenuTest::FKVMenuTest
{
protected:
	// A deployed expedition of seed 73129 with the menu closed.
	void Deploy()
	{
		StartGame(1280, 720, EMenuRenderer::Offscreen);
		GameMode()->ContractSeed = 73129;
		ASSERT_TRUE(GameMode()->StartExpedition(false, -1)) << Instance()->Notice.ToUtf8();
		if (AKVController* PlayerController = Controller())
		{
			PlayerController->CloseMenu();
		}
		RunFrames(2);
	}
};

TEST_F(FKVLevelScreenshot, RouteFromTheFirstSector)
{
	Deploy();
	TakeScreenshot(TEXT("level-73129-sector0"));
	EXPECT_GT(GameMode()->Scenery.Num(), 100);
	EXPECT_GT(GameMode()->Enemies.Num(), 20);
}

TEST_F(FKVLevelScreenshot, TracerBlastAndLandingMark)
{
	Deploy();
	AKVPawn* Mech = GameMode()->Robot;
	ASSERT_NE(Mech, nullptr);
	const double H = GameMode()->GetHeightUnit();
	ASSERT_NE(Mech->Camera, nullptr);
	// Everything is placed along the camera's view, on the mech's floor.
	const FVector Ahead = Mech->Camera->GetForwardVector().GetSafeNormal2D();
	const FVector Side(-Ahead.Y, Ahead.X, 0.0);
	const FVector Base = Mech->GetActorLocation();

	FKVShotState Tracer;
	Tracer.Element = EKVElement::Fire;
	Tracer.Location = Base + Ahead * (3.0 * H) + Side * (0.8 * H) - FVector(0.0, 0.0, 0.2 * H);
	Tracer.Velocity = Ahead * (60.0 * H);
	Tracer.Remaining = static_cast<float>(30.0 * H);
	AKVProjectile* Shot = GameMode()->SpawnProjectile(Tracer);
	Shot->Tick(1.0f / 60.0f);

	FKVShotState Blast;
	Blast.Geometry = EKVWeaponGeometry::Area;
	Blast.Location = Base + Ahead * (6.0 * H) - Side * (1.5 * H);
	Blast.Radius = static_cast<float>(0.8 * H);
	Blast.Damage = 1.0f;
	Blast.Remaining = 1000.0f;
	GameMode()->SpawnProjectile(Blast)->DetonateBlast();

	FKVShotState Bomb;
	Bomb.Hostile = true;
	Bomb.HostileArea = true;
	Bomb.Radius = static_cast<float>(0.6 * H);
	Bomb.Damage = 0.0f;
	Bomb.Remaining = static_cast<float>(20.0 * H);
	Bomb.FlightRemaining = 1.2f;
	Bomb.Location = Base + Ahead * (3.0 * H) + FVector(0.0, 0.0, 1.0 * H);
	Bomb.BlastTarget = Base + Ahead * (5.0 * H) + Side * (1.5 * H) - FVector(0.0, 0.0, 0.15 * H);
	Bomb.Acceleration = FVector(0.0, 0.0, -4.0 * H);
	Bomb.Velocity = (Bomb.BlastTarget - Bomb.Location) / 1.2 + FVector(0.0, 0.0, 2.0 * H * 1.2);
	AKVProjectile* Falling = GameMode()->SpawnProjectile(Bomb);
	Falling->Tick(1.0f / 120.0f);
	Falling->SetActorTickEnabled(false); // keeps the mark on screen for the picture's frame

	const FString Path = TakeScreenshot(TEXT("level-tracer-blast-mark"));
	int32 Lines = 0;
	int32 Spheres = 0;
	for (const FDebugDrawRequest& Draw : World()->GetDebugDrawList().GetActiveRequests())
	{
		Lines += Draw.Shape == EDebugDrawShape::Line ? 1 : 0;
		Spheres += Draw.Shape == EDebugDrawShape::Sphere ? 1 : 0;
	}
	EXPECT_GT(Lines, 0);
	EXPECT_GT(Spheres, 0);
}
} // namespace
