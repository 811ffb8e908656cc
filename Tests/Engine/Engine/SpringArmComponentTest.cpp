#include "Engine/SpringArmComponent.h"

#include "Core/MathUtility.h"
#include "CoreUObject/Reflection.h"
#include "Engine/CameraComponent.h"
#include "Engine/Engine/WorldTestFixture.h"
#include "Engine/GameModeBase.h"
#include "Engine/Pawn.h"
#include "Engine/PlayerController.h"
#include "Engine/World.h"

#include <gtest/gtest.h>

#include <cmath>

// A pawn with a camera on a boom, as the player's mech carries one.
class ATestBoomPawn : public APawn
{
	DECLARE_CLASS(ATestBoomPawn, APawn)

public:
	ATestBoomPawn()
	{
		Root = CreateDefaultSubobject<USceneComponent>(FName(TEXT("Root")));
		Boom = CreateDefaultSubobject<USpringArmComponent>(FName(TEXT("CameraBoom")));
		Boom->SetupAttachment(Root);
		Boom->TargetArmLength = 300.0f;
		Boom->SocketOffset = FVector(0.0, 100.0, 155.0);
		Boom->bUsePawnControlRotation = true;
		Camera = CreateDefaultSubobject<UCameraComponent>(FName(TEXT("Camera")));
		Camera->SetupAttachment(Boom);
		Camera->FieldOfView = 80.0f;
	}

	USceneComponent* Root = nullptr;
	USpringArmComponent* Boom = nullptr;
	UCameraComponent* Camera = nullptr;
};

class ATestBoomGameMode : public AGameModeBase
{
	DECLARE_CLASS(ATestBoomGameMode, AGameModeBase)

public:
	ATestBoomGameMode() { DefaultPawnClass = ATestBoomPawn::StaticClass(); }
};

BEGIN_CLASS(ATestBoomPawn, "/Script/EngineTests")
FIELD_NOSAVE(Root)
FIELD_NOSAVE(Boom)
FIELD_NOSAVE(Camera)
END_CLASS()
BEGIN_CLASS(ATestBoomGameMode, "/Script/EngineTests")
END_CLASS()

namespace
{
constexpr double Tolerance = 1.e-6;

void ExpectVector(const FVector& Actual, const FVector& Expected)
{
	EXPECT_NEAR(Actual.X, Expected.X, Tolerance);
	EXPECT_NEAR(Actual.Y, Expected.Y, Tolerance);
	EXPECT_NEAR(Actual.Z, Expected.Z, Tolerance);
}

class FSpringArmTest : public FEngineFixture
{
protected:
	void SetUp() override
	{
		StartEngine(ATestBoomGameMode::StaticClass());
		Engine->SetUseFixedFrameRate(true);
		ASSERT_TRUE(Engine->SetFixedFrameRate(60.0f));
		Player = World->GetFirstPlayerController();
		Pawn = Player->GetPawn<ATestBoomPawn>();
		ASSERT_NE(Pawn, nullptr);
	}

	APlayerController* Player = nullptr;
	ATestBoomPawn* Pawn = nullptr;
};

TEST_F(FSpringArmTest, SocketHangsBehindTheControlRotationWithItsOffset)
{
	// Yaw 0: 300 back along +X, the offset (0, 100, 155) in the arm's frame.
	RunFrames(1);
	ExpectVector(Pawn->Camera->GetComponentLocation(), FVector(-300.0, 100.0, 155.0));
	ExpectVector(Pawn->Camera->GetForwardVector(), FVector(1.0, 0.0, 0.0));

	// Yaw 90: back is -Y, the offset's right (+Y) becomes -X.
	Player->SetControlRotation(FRotator(0.0, 90.0, 0.0));
	RunFrames(1);
	ExpectVector(Pawn->Camera->GetComponentLocation(), FVector(-100.0, -300.0, 155.0));
	ExpectVector(Pawn->Camera->GetForwardVector(), FVector(0.0, 1.0, 0.0));
	// The pawn turned with the controller's yaw (bUseControllerRotationYaw).
	EXPECT_NEAR(Pawn->GetActorRotation().Yaw, 90.0, 1.e-9);

	FVector ViewLocation;
	FRotator ViewRotation;
	Player->GetPlayerViewPoint(ViewLocation, ViewRotation);
	ExpectVector(ViewLocation, FVector(-100.0, -300.0, 155.0));
	EXPECT_NEAR(ViewRotation.Yaw, 90.0, 1.e-9);
	EXPECT_FLOAT_EQ(Player->GetViewFieldOfView(), 80.0f);
}

TEST_F(FSpringArmTest, CameraLagClosesTheClampedFractionOfTheGapEachTick)
{
	RunFrames(1);
	Pawn->Boom->bEnableCameraLag = true;
	Pawn->Boom->CameraLagSpeed = 12.0f;
	Pawn->SetActorLocation(FVector(600.0, 0.0, 0.0));
	// Between ticks the camera moves rigidly with the pawn.
	ExpectVector(Pawn->Camera->GetComponentLocation(), FVector(300.0, 100.0, 155.0));

	// Each tick the origin closes clamp(12 / 60, 0, 1) = 0.2 of the gap: 0 -> 120 -> 216 -> 292.8.
	const float Delta = static_cast<float>(1.0 / 60.0);
	const double Alpha = static_cast<double>(Delta) * 12.0;
	double Origin = 0.0;
	for (int32 Frame = 0; Frame < 3; ++Frame)
	{
		RunFrames(1);
		Origin += (600.0 - Origin) * Alpha;
		SCOPED_TRACE(Frame);
		EXPECT_NEAR(Pawn->Boom->GetLaggedOrigin().X, Origin, Tolerance);
		ExpectVector(Pawn->Camera->GetComponentLocation(), FVector(Origin - 300.0, 100.0, 155.0));
	}

	// A fraction above 1 is clamped: one tick lands on the target.
	Pawn->Boom->CameraLagSpeed = 1000.0f;
	RunFrames(1);
	ExpectVector(Pawn->Camera->GetComponentLocation(), FVector(300.0, 100.0, 155.0));

	// With the lag switched off the arm follows at once.
	Pawn->Boom->bEnableCameraLag = false;
	Pawn->SetActorLocation(FVector(0.0, 0.0, 0.0));
	RunFrames(1);
	ExpectVector(Pawn->Camera->GetComponentLocation(), FVector(-300.0, 100.0, 155.0));
}

TEST_F(FSpringArmTest, ProjectionPutsTheViewCentreMidScreenAndRefusesPointsBehind)
{
	RunFrames(1);
	FVector ViewLocation;
	FRotator ViewRotation;
	Player->GetPlayerViewPoint(ViewLocation, ViewRotation);
	FVector2D Screen(-1.0, -1.0);
	ASSERT_TRUE(Player->ProjectWorldLocationToScreen(ViewLocation + FVector(1000.0, 0.0, 0.0), Screen));
	EXPECT_NEAR(Screen.X, 640.0, 1.e-6);
	EXPECT_NEAR(Screen.Y, 360.0, 1.e-6);
	// At 80 degrees the half width spans tan(40) at unit depth: a point tan(40) x depth to the right lands on
	// the right edge; one above lands above the middle.
	const double Edge = std::tan(40.0 * UE_DOUBLE_PI / 180.0) * 1000.0;
	ASSERT_TRUE(Player->ProjectWorldLocationToScreen(ViewLocation + FVector(1000.0, Edge, 100.0), Screen));
	EXPECT_NEAR(Screen.X, 1280.0, 1.e-6);
	EXPECT_LT(Screen.Y, 360.0);
	const FVector2D Untouched(-7.0, -7.0);
	Screen = Untouched;
	EXPECT_FALSE(Player->ProjectWorldLocationToScreen(ViewLocation - FVector(10.0, 0.0, 0.0), Screen));
	EXPECT_EQ(Screen, Untouched);
}
} // namespace
