/*
 * Checks how a loadout becomes the mech's physical shape. Each row of the table goes through
 * ApplyBuild on the fixture's mech, and the test compares the capsule, movement, camera and body
 * blocks with lengths worked out from the reference height and width. The separate tests cover
 * single blocks, the alternative mesh, and a freshly spawned pawn that has had no build applied,
 * whose defaults differ slightly from those of the default build.
 */
#include "Korvanthel/Actors/KVPawn.h"

#include "Core/LinearColor.h"
#include "Engine/CameraComponent.h"
#include "Engine/CapsuleComponent.h"
#include "Engine/MaterialInterface.h"
#include "Engine/SpringArmComponent.h"
#include "Engine/StaticMesh.h"
#include "Engine/StaticMeshComponent.h"
#include "Game/Actors/KVMechFixture.h"
#include "Movement/CharacterMovementComponent.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>

namespace
{
constexpr double LengthToleranceCm = 0.01;
constexpr double ScaleTolerance = 1e-4;
constexpr float ColorTolerance = 1e-6f;
constexpr int32 MaxArmourTriangles = 1500;

const FLinearColor Armour(0.22f, 0.52f, 0.59f, 1.0f);
const FLinearColor Joint(0.11f, 0.17f, 0.20f, 1.0f);
const FLinearColor Hand(1.0f, 0.65f, 0.10f, 1.0f);
const FLinearColor Custom(0.85f, 0.38f, 0.08f, 1.0f);

FLinearColor TintOf(const UStaticMeshComponent& Part)
{
	// A colour outside the valid range, so that a material without the Tint parameter also fails
	// the colour comparison that follows.
	FLinearColor Tint(-1.0f, -1.0f, -1.0f, -1.0f);
	const UMaterialInterface* Material = Part.GetMaterial(0);
	EXPECT_NE(Material, nullptr);
	if (Material != nullptr)
	{
		EXPECT_TRUE(Material->GetVectorParameterValue(FName(TEXT("Tint")), Tint));
	}
	return Tint;
}

void ExpectColor(const FLinearColor& Actual, const FLinearColor& Expected)
{
	EXPECT_NEAR(Actual.R, Expected.R, ColorTolerance);
	EXPECT_NEAR(Actual.G, Expected.G, ColorTolerance);
	EXPECT_NEAR(Actual.B, Expected.B, ColorTolerance);
	EXPECT_NEAR(Actual.A, Expected.A, ColorTolerance);
}

void ExpectVector(const FVector& Actual, const FVector& Expected, double Tolerance)
{
	EXPECT_NEAR(Actual.X, Expected.X, Tolerance);
	EXPECT_NEAR(Actual.Y, Expected.Y, Tolerance);
	EXPECT_NEAR(Actual.Z, Expected.Z, Tolerance);
}

// The lengths are fixed shares of H and W: capsule W / 2 by H / 2, step 0.12 H, arm 2.15 H, socket
// 0.3 H to the side and 0.4 H up, torso centre 0.21 H. For a reference height of 300, H is 525,
// which gives a half height of 262.5, a step of 63 and an arm of 1128.75.
struct FBuildCase
{
	const char* Name;
	float ReferenceHeight;
	float ReferenceWidth;
	int32 SlotCount;      // slots in the loadout (the game needs 25)
	int32 DesignInSlot19; // -1: the base design
	bool bValid;
	float CapsuleRadius;
	float CapsuleHalfHeight;
	float JumpZVelocity; // <0: not checked
	float StepHeight;
	float ArmLength;
	FVector SocketOffset;
	FVector TorsoLocation; // slot 10
	FVector TorsoScale;
	FLinearColor Slot19Color;
};

// Golden values from the layout: H = 1.75 x reference height, W = 1.75 x reference width, W' = 0.9174312 W.
const FBuildCase BuildCases[] = {
	{"DefaultBuild", 200.0f, 90.0f, 25, -1, true, 78.75f, 175.0f, 585.66f, 42.0f, 752.5f, FVector(0.0, 105.0, 140.0),
		FVector(0.0, 0.0, 73.5), FVector(1.19, 0.92477, 0.875), Hand},
	{"Reference300By120", 300.0f, 120.0f, 25, -1, true, 105.0f, 262.5f, -1.0f, 63.0f, 1128.75f,
		FVector(0.0, 157.5, 210.0), FVector(0.0, 0.0, 110.25), FVector(1.785, 1.23303, 1.3125), Hand},
	{"CustomDesignInSlot19", 200.0f, 90.0f, 25, 25, true, 78.75f, 175.0f, -1.0f, 42.0f, 752.5f,
		FVector(0.0, 105.0, 140.0), FVector(0.0, 0.0, 73.5), FVector(1.19, 0.92477, 0.875), Custom},
	// ComputeMechStats refuses a build without 25 slots (H 350); every block is still laid out.
	{"TwentyFourSlots", 300.0f, 120.0f, 24, -1, false, 78.75f, 175.0f, -1.0f, 42.0f, 752.5f, FVector(0.0, 105.0, 140.0),
		FVector(0.0, 0.0, 73.5), FVector(1.19, 0.92477, 0.875), Hand},
};

class FKVPawnBuild : public FKVMechFixture, public testing::WithParamInterface<FBuildCase>
{
};

TEST_P(FKVPawnBuild, SizesCapsuleMovementCameraAndEveryBlock)
{
	const FBuildCase& Case = GetParam();
	FKVLoadout Loadout = KVMechTest::MakeBaseLoadout(Case.ReferenceHeight, Case.ReferenceWidth);
	// Reducing the count to 24 drops only slot 24, so slot 19 can be indexed in each case.
	Loadout.Slots.SetNum(Case.SlotCount);
	if (Case.DesignInSlot19 >= 0)
	{
		Loadout.Slots[19].Part = Case.DesignInSlot19;
	}
	// Lowered first, so that the check below shows ApplyBuild refilling health to the build's
	// maximum.
	Mech->State.Health = 1.0f;
	Mech->ApplyBuild(Loadout, TArray<FKVModCopy>());

	EXPECT_EQ(Mech->Stats.Valid, Case.bValid);
	EXPECT_FLOAT_EQ(Mech->State.Health, Mech->Stats.Stats[EKVMechStat::Health]);
	const UCapsuleComponent* Capsule = Mech->GetCapsuleComponent();
	EXPECT_NEAR(Capsule->GetUnscaledCapsuleRadius(), Case.CapsuleRadius, LengthToleranceCm);
	EXPECT_NEAR(Capsule->GetUnscaledCapsuleHalfHeight(), Case.CapsuleHalfHeight, LengthToleranceCm);
	const UCharacterMovementComponent* Movement = Mech->GetCharacterMovement();
	// 585.66 cm/s is the take-off speed for a rise of 175 cm under a gravity of 980: 585.66
	// squared / 1960 = 175.
	if (Case.JumpZVelocity >= 0.0f)
	{
		EXPECT_NEAR(Movement->JumpZVelocity, Case.JumpZVelocity, 0.01);
	}
	// Whatever the stats, a jump rises by the Salto stat: v^2 / (2 g).
	EXPECT_NEAR(Movement->JumpZVelocity * Movement->JumpZVelocity / (2.0 * 980.0), Mech->Stats.Stats[EKVMechStat::Jump],
		0.01);
	EXPECT_NEAR(Movement->MaxStepHeight, Case.StepHeight, LengthToleranceCm);
	EXPECT_NEAR(Mech->Boom->TargetArmLength, Case.ArmLength, LengthToleranceCm);
	ExpectVector(Mech->Boom->SocketOffset, Case.SocketOffset, LengthToleranceCm);

	// Fatal on a mismatch, because the lines below index the array directly. The case with 24
	// slots must still produce all 25 blocks.
	ASSERT_EQ(Mech->Body.Num(), AKVPawn::NumBodyParts);
	ExpectVector(Mech->Body[10]->GetRelativeLocation(), Case.TorsoLocation, LengthToleranceCm);
	ExpectVector(Mech->Body[10]->GetRelativeScale3D(), Case.TorsoScale, ScaleTolerance);
	ExpectColor(TintOf(*Mech->Body[19]), Case.Slot19Color);
	for (int32 Slot = 0; Slot < AKVPawn::NumBodyParts; ++Slot)
	{
		// Adds the slot number to a failure, since the same checks run for each block.
		SCOPED_TRACE(Slot);
		const UStaticMeshComponent& Part = *Mech->Body[Slot];
		EXPECT_EQ(Part.GetName(), FString::Printf(TEXT("Part_%02d"), Slot));
		ASSERT_NE(Part.GetStaticMesh(), nullptr);
		EXPECT_EQ(Part.GetStaticMesh()->GetName(), FString(TEXT("Cube")));
		EXPECT_FALSE(Part.IsCollisionEnabled());
		// Its tint depends on the design chosen in the case and was compared before the loop.
		if (Slot == 19)
		{
			continue;
		}
		// Four slots carry the joint tint, slot 20 the hand tint and the remaining ones the armour
		// tint.
		const bool bJoint = Slot == 4 || Slot == 5 || Slot == 15 || Slot == 16;
		ExpectColor(TintOf(Part), bJoint ? Joint : (Slot == 20 ? Hand : Armour));
	}
}

INSTANTIATE_TEST_SUITE_P(Table, FKVPawnBuild, testing::ValuesIn(BuildCases),
	[](const testing::TestParamInfo<FBuildCase>& Info) { return std::string(Info.param.Name); });

using FKVPawnBody = FKVMechFixture;

TEST_F(FKVPawnBody, LaysOutTheRearBlocksAndFeetFromTheTable)
{
	// Slot 24 (back pack) and slot 0 (left sole) at H 350, W' = 144.4954.
	ExpectVector(Mech->Body[24]->GetRelativeLocation(), FVector(-98.0, 0.0, 70.0), LengthToleranceCm);
	// Scales are lengths over 100 cm: 0.17 H = 59.5 cm gives 0.595, 0.38 W' = 54.9083 cm gives
	// 0.549083, and 0.27 H = 94.5 cm gives 0.945.
	ExpectVector(Mech->Body[24]->GetRelativeScale3D(), FVector(0.595, 0.549083, 0.945), ScaleTolerance);
	// The sole is 0.04 H = 14 cm high and centred at -168, so its underside is at -175, level with
	// the bottom of the capsule.
	ExpectVector(Mech->Body[0]->GetRelativeLocation(), FVector(24.5, -31.789, -168.0), LengthToleranceCm);
	ExpectVector(Mech->Body[0]->GetRelativeScale3D(), FVector(0.77, 0.288991, 0.14), ScaleTolerance);
}

TEST_F(FKVPawnBody, TechnicalSamplesGiveEveryPartTheArmourMesh)
{
	GI->Preferences.TechnicalSamples = true;
	// The build is applied again because the blocks laid out in SetUp were made with the
	// preference as it stood then.
	Mech->ApplyBuild(KVMechTest::MakeBaseLoadout(), TArray<FKVModCopy>());
	int32 Triangles = 0;
	for (const UStaticMeshComponent* Part : Mech->Body)
	{
		const UStaticMesh* Mesh = Part->GetStaticMesh();
		ASSERT_NE(Mesh, nullptr);
		EXPECT_EQ(Mesh->GetName(), FString(TEXT("SM_Armor")));
		EXPECT_EQ(Mesh->GetNumSections(0), 1);
		EXPECT_FALSE(Part->IsCollisionEnabled());
		// The limit is for the whole mech: 1500 triangles over 25 blocks leave 60 for each on
		// average.
		Triangles += Mesh->GetNumTriangles(0);
	}
	EXPECT_LE(Triangles, MaxArmourTriangles);
}

TEST_F(FKVPawnBody, ConstructorSetsTheCameraAndCollisionDefaults)
{
	// Spawned without a build and 50 m up, well away from the fixture's own mech, so the values
	// below are the constructor's and the trace at the end meets this pawn.
	AKVPawn* Fresh = World->SpawnActor<AKVPawn>(FVector(0.0, 0.0, 5000.0), FRotator());
	ASSERT_NE(Fresh, nullptr);
	EXPECT_FLOAT_EQ(Fresh->GetCapsuleComponent()->GetUnscaledCapsuleRadius(), 78.75f);
	EXPECT_FLOAT_EQ(Fresh->GetCapsuleComponent()->GetUnscaledCapsuleHalfHeight(), 175.0f);
	EXPECT_EQ(Fresh->GetCapsuleComponent()->GetCollisionResponseToChannel(ECC_Visibility), ECR_Block);
	// The defaults are close to the default build but not equal to it: a step of 50 against 42, an
	// arm of 750 against 752.5 and a socket of (100, 155) against (105, 140).
	EXPECT_FLOAT_EQ(Fresh->GetCharacterMovement()->MaxStepHeight, 50.0f);
	EXPECT_FLOAT_EQ(Fresh->GetCharacterMovement()->AirControl, 0.65f);
	EXPECT_FLOAT_EQ(Fresh->GetCharacterMovement()->GetWalkableFloorAngle(), 48.0f);
	EXPECT_FLOAT_EQ(Fresh->Boom->TargetArmLength, 750.0f);
	ExpectVector(Fresh->Boom->SocketOffset, FVector(0.0, 100.0, 155.0), 0.0);
	EXPECT_TRUE(Fresh->Boom->bEnableCameraLag);
	EXPECT_FLOAT_EQ(Fresh->Boom->CameraLagSpeed, 12.0f);
	EXPECT_FLOAT_EQ(Fresh->Camera->FieldOfView, 80.0f);
	EXPECT_FLOAT_EQ(Fresh->Stats.HeightUnit, 350.0f);
	EXPECT_FLOAT_EQ(Fresh->State.Health, 100.0f);
	// A visibility trace through the mech stops at it.
	FHitResult Hit;
	ASSERT_TRUE(World->LineTraceSingleByChannel(Hit, FVector(-500.0, 0.0, 5000.0), FVector(500.0, 0.0, 5000.0),
		ECC_Visibility));
	EXPECT_EQ(Hit.GetActor(), Fresh);
}
} // namespace
