/*
 * Runs a world's collision queries (line traces, sweeps, overlaps and penetration lists) against
 * box meshes and capsule pawns, mostly with an FWorldCollision installed as the world's provider.
 * The fixture gives each test a fresh world and a cube mesh; helpers spawn the actors, and the
 * queries go through the world, which finds hits only between Install and Uninstall. Actors may be
 * spawned before or after Install, and later changes to them must show in the next query. Expected
 * distances follow from block sizes and positions, so changing the helpers' dimensions shifts
 * them.
 */
#include "Collision/WorldCollision.h"

#include "Core/Rotator.h"
#include "CoreUObject/Reflection.h"
#include "Engine/CapsuleComponent.h"
#include "Engine/CollisionQueryParams.h"
#include "Engine/CollisionShape.h"
#include "Engine/HitResult.h"
#include "Engine/OverlapResult.h"
#include "Engine/Pawn.h"
#include "Engine/StaticMesh.h"
#include "Engine/StaticMeshActor.h"
#include "Engine/StaticMeshComponent.h"
#include "Engine/World.h"

#include <gtest/gtest.h>

#include <cmath>

// A pawn whose root is a capsule with the "Pawn" profile, as the game's characters are.
class AWorldCollisionTestPawn : public APawn
{
	DECLARE_CLASS(AWorldCollisionTestPawn, APawn)

public:
	AWorldCollisionTestPawn()
	{
		Capsule = CreateDefaultSubobject<UCapsuleComponent>(FName(TEXT("Capsule")));
		// Radius 40 and half height 90: a pawn placed at Z = 90 spans Z = 0 to 180. The expected
		// hit positions below depend on these numbers.
		Capsule->InitCapsuleSize(40.0f, 90.0f);
		// The call stands outside check, so the profile is still applied in a build where check
		// drops its argument.
		const bool bApplied = Capsule->SetCollisionProfileName(FName(TEXT("Pawn")));
		check(bApplied);
	}

	UCapsuleComponent* Capsule = nullptr;
};

BEGIN_CLASS(AWorldCollisionTestPawn, "/Script/EngineCollisionTests")
END_CLASS()

namespace
{
// Also used for times and unit normals, not just for lengths.
constexpr double ToleranceCm = 1.e-6;

class FWorldCollisionTest : public testing::Test
{
protected:
	void SetUp() override
	{
		// The fixture's raw pointers do not keep objects alive, so the world and the mesh are
		// rooted here and unrooted in TearDown.
		World = NewObject<UWorld>();
		World->AddToRoot();
		Cube = NewObject<UStaticMesh>(nullptr, UStaticMesh::StaticClass(), FName(TEXT("Cube")));
		Cube->AddToRoot();
		// Bounds of -50 to 50 make the mesh 100 cm wide, which is what SpawnBlock's scale factor
		// relies on.
		Cube->SetBounds(FBox(FVector(-50.0), FVector(50.0)));
	}

	void TearDown() override
	{
		// Detaches the provider before the world ends play. This also runs after tests that never
		// installed it or have already uninstalled it, so Uninstall has to accept both.
		Collision.Uninstall();
		World->EndPlay(EEndPlayReason::RemovedFromWorld);
		World->RemoveFromRoot();
		Cube->RemoveFromRoot();
	}

	// A "BlockAll" cube block of Size cm at Location, turned by Rotation.
	AStaticMeshActor* SpawnBlock(const FVector& Location, const FVector& SizeCm, const FRotator& Rotation = FRotator())
	{
		// The actor is spawned first and gets its mesh and scale afterwards. With a provider
		// installed, the mirrored shape therefore has to follow these later changes, not just the
		// spawn.
		AStaticMeshActor* Block = World->SpawnActor<AStaticMeshActor>(Location, Rotation);
		UStaticMeshComponent* Mesh = Block->GetStaticMeshComponent();
		const bool bChanged = Mesh->SetStaticMesh(Cube);
		EXPECT_TRUE(bChanged);
		// The mesh is 100 cm wide, so a hundredth of the size is the scale: 2000 x 2000 x 60 cm
		// becomes (20, 20, 0.6).
		Mesh->SetWorldScale3D(SizeCm * 0.01);
		return Block;
	}

	AWorldCollisionTestPawn* SpawnPawn(const FVector& Location)
	{
		return World->SpawnActor<AWorldCollisionTestPawn>(Location, FRotator());
	}

	bool Trace(const FVector& Start, const FVector& End, ECollisionChannel Channel, FHitResult& OutHit,
		const FCollisionQueryParams& Params = FCollisionQueryParams::DefaultQueryParam) const
	{
		return World->LineTraceSingleByChannel(OutHit, Start, End, Channel, Params);
	}

	UWorld* World = nullptr;
	UStaticMesh* Cube = nullptr;
	FWorldCollision Collision;
};

TEST_F(FWorldCollisionTest, WorldWithoutProviderHitsNothing)
{
	// The block lies across the trace and around the overlap box, so the misses below come from
	// the absent provider and not from the geometry.
	SpawnBlock(FVector(500.0, 0.0, 0.0), FVector(200.0));
	FHitResult Hit;
	EXPECT_FALSE(Trace(FVector::ZeroVector, FVector(1000.0, 0.0, 0.0), ECC_Visibility, Hit));
	EXPECT_FALSE(Hit.bBlockingHit);
	// A miss still fills in where the trace ended.
	EXPECT_EQ(Hit.TraceEnd, FVector(1000.0, 0.0, 0.0));
	EXPECT_FALSE(World->OverlapBlockingTestByChannel(FVector(500.0, 0.0, 0.0), FQuat::Identity, ECC_Pawn,
		FCollisionShape::MakeBox(FVector(10.0))));
}

TEST_F(FWorldCollisionTest, InstallMirrorsExistingBlocksFromTheirWorldTransform)
{
	// Spawned before the provider exists: installing must pick it up. Scale 2 gives half extent 100.
	AStaticMeshActor* Block = SpawnBlock(FVector(500.0, 0.0, 0.0), FVector(200.0));
	Collision.Install(*World);
	ASSERT_EQ(World->GetWorldCollision(), &Collision);
	EXPECT_EQ(Collision.NumMirroredComponents(), 1);

	FHitResult Hit;
	ASSERT_TRUE(Trace(FVector::ZeroVector, FVector(1000.0, 0.0, 0.0), ECC_Visibility, Hit));
	EXPECT_TRUE(Hit.bBlockingHit);
	EXPECT_FALSE(Hit.bStartPenetrating);
	// The near face is at 500 - 100 = 400. Time is the fraction of the trace covered: 400 / 1000 =
	// 0.4.
	EXPECT_NEAR(Hit.Distance, 400.0, ToleranceCm);
	EXPECT_NEAR(Hit.Time, 0.4, ToleranceCm);
	EXPECT_TRUE(Hit.ImpactPoint.Equals(FVector(400.0, 0.0, 0.0), ToleranceCm));
	EXPECT_TRUE(Hit.ImpactNormal.Equals(FVector(-1.0, 0.0, 0.0), ToleranceCm));
	EXPECT_EQ(Hit.GetActor(), Block);
	EXPECT_EQ(Hit.GetComponent(), Block->GetStaticMeshComponent());

	// A block yawed by 45 degrees presents its edge: the corner sits at 100 * sqrt(2) from its centre.
	AStaticMeshActor* Turned = SpawnBlock(FVector(0.0, 1000.0, 0.0), FVector(200.0), FRotator(0.0, 45.0, 0.0));
	ASSERT_TRUE(Trace(FVector(0.0, 0.0, 0.0), FVector(0.0, 2000.0, 0.0), ECC_Visibility, Hit));
	EXPECT_EQ(Hit.GetActor(), Turned);
	// About 858.58. The first block spans X = 400 to 600 and so stays clear of this trace along Y.
	EXPECT_NEAR(Hit.Distance, 1000.0 - 100.0 * std::sqrt(2.0), 1.e-4);

	// The blocks stay in the world; taking away the provider alone is enough to make the same
	// trace miss.
	Collision.Uninstall();
	EXPECT_EQ(World->GetWorldCollision(), nullptr);
	EXPECT_FALSE(Trace(FVector::ZeroVector, FVector(1000.0, 0.0, 0.0), ECC_Visibility, Hit));
}

TEST_F(FWorldCollisionTest, IgnoreListsAndPawnIgnoringSkipShapes)
{
	Collision.Install(*World);
	// Along X the pawn covers 60 to 140, the near block 250 to 350 and the far block 750 to 850.
	// Ignoring one of them exposes the next, which is how each case below gets its expected actor.
	AStaticMeshActor* Near = SpawnBlock(FVector(300.0, 0.0, 0.0), FVector(100.0));
	AStaticMeshActor* Far = SpawnBlock(FVector(800.0, 0.0, 0.0), FVector(100.0));
	AWorldCollisionTestPawn* Pawn = SpawnPawn(FVector(100.0, 0.0, 0.0));
	const FVector Start = FVector::ZeroVector;
	const FVector End(1000.0, 0.0, 0.0);

	struct FCase
	{
		const char* Name;
		TArray<const AActor*> Ignored;
		bool bIgnorePawns;
		// The first actor left on the trace, or null when the trace should miss.
		const AActor* Expected;
	};
	const FCase Cases[] = {
		{"Nothing ignored: the pawn is first", {}, false, Pawn},
		{"Pawns ignored", {}, true, Near},
		{"Pawn ignored by name", {Pawn}, false, Near},
		{"Pawn and near block ignored", {Pawn, Near}, false, Far},
		{"Everything ignored", {Near, Far}, true, nullptr},
	};
	for (const FCase& Case : Cases)
	{
		SCOPED_TRACE(Case.Name);
		FCollisionQueryParams Params;
		Params.AddIgnoredActors(Case.Ignored);
		Params.bIgnorePawns = Case.bIgnorePawns;
		// A new result for each case, so an actor from the previous case cannot be mistaken for
		// this one's.
		FHitResult Hit;
		const bool bHit = Trace(Start, End, ECC_Pawn, Hit, Params);
		EXPECT_EQ(bHit, Case.Expected != nullptr);
		EXPECT_EQ(Hit.GetActor(), Case.Expected);
	}

	// The "Pawn" profile ignores visibility: visibility traces pass through the pawn.
	FHitResult Hit;
	ASSERT_TRUE(Trace(Start, End, ECC_Visibility, Hit));
	EXPECT_EQ(Hit.GetActor(), Near);
	// The changed response must count without a reinstall: the pawn's surface at X = 60 now comes
	// before the near block at 250.
	Pawn->Capsule->SetCollisionResponseToChannel(ECC_Visibility, ECR_Block);
	ASSERT_TRUE(Trace(Start, End, ECC_Visibility, Hit));
	EXPECT_EQ(Hit.GetActor(), Pawn);
}

// One block is switched off and on again in five ways, one after another. While off, it must
// vanish from traces, overlaps and the provider's own answer alike; each case starts from the
// state the previous one restored.
TEST_F(FWorldCollisionTest, SwitchedOffCollisionIsSkippedUntilSwitchedBackOn)
{
	Collision.Install(*World);
	AStaticMeshActor* Block = SpawnBlock(FVector(300.0, 0.0, 0.0), FVector(100.0));
	UStaticMeshComponent* Mesh = Block->GetStaticMeshComponent();
	const FVector Start = FVector::ZeroVector;
	const FVector End(1000.0, 0.0, 0.0);
	FHitResult Hit;

	enum class ESwitch
	{
		HiddenWithActorCollisionOff,
		ComponentCollisionOff,
		PhysicsOnly,
		NoCollisionProfile,
		MeshRemoved,
	};
	// Turns the block's collision off (bOn false) or back on in one of the ways the game does.
	const auto Toggle = [this, Block, Mesh](ESwitch Switch, bool bOn)
	{
		switch (Switch)
		{
			case ESwitch::HiddenWithActorCollisionOff:
				Block->SetActorHiddenInGame(!bOn);
				Block->SetActorEnableCollision(bOn);
				break;
			case ESwitch::ComponentCollisionOff:
				Mesh->SetCollisionEnabled(bOn ? ECollisionEnabled::QueryAndPhysics : ECollisionEnabled::NoCollision);
				break;
			case ESwitch::PhysicsOnly:
				// Switches back on to QueryOnly rather than QueryAndPhysics, so the next trace
				// also shows that queries do not need the physics half.
				Mesh->SetCollisionEnabled(bOn ? ECollisionEnabled::QueryOnly : ECollisionEnabled::PhysicsOnly);
				break;
			case ESwitch::NoCollisionProfile:
				// Both names must be known profiles, since the result is expected to be true.
				// BlockAll also replaces the QueryOnly setting left by the case before.
				EXPECT_TRUE(Mesh->SetCollisionProfileName(FName(bOn ? TEXT("BlockAll") : TEXT("NoCollision"))));
				break;
			case ESwitch::MeshRemoved:
				EXPECT_TRUE(Mesh->SetStaticMesh(bOn ? Cube : nullptr));
				break;
		}
	};
	const struct
	{
		const char* Name;
		ESwitch Switch;
	} Cases[] = {
		{"Hidden actor with collision off", ESwitch::HiddenWithActorCollisionOff},
		{"Component collision disabled", ESwitch::ComponentCollisionOff},
		{"Physics only takes no queries", ESwitch::PhysicsOnly},
		{"NoCollision profile", ESwitch::NoCollisionProfile},
		{"Mesh removed", ESwitch::MeshRemoved},
	};
	for (const auto& Case : Cases)
	{
		SCOPED_TRACE(Case.Name);
		// Confirms that the block is hit before switching it off; from the second case on, this
		// also checks the previous restore. The trace after the loop does the same for the last
		// case.
		ASSERT_TRUE(Trace(Start, End, ECC_Visibility, Hit));
		Toggle(Case.Switch, false);
		EXPECT_FALSE(Trace(Start, End, ECC_Visibility, Hit));
		// The capsule sits at the block's centre, so only switched-off collision can explain the
		// miss.
		EXPECT_FALSE(World->OverlapBlockingTestByChannel(FVector(300.0, 0.0, 0.0), FQuat::Identity, ECC_Pawn,
			FCollisionShape::MakeCapsule(10.0, 20.0)));
		EXPECT_FALSE(Collision.IsComponentColliding(Mesh));
		Toggle(Case.Switch, true);
		EXPECT_TRUE(Collision.IsComponentColliding(Mesh));
	}
	ASSERT_TRUE(Trace(Start, End, ECC_Visibility, Hit));
	EXPECT_EQ(Hit.GetActor(), Block);
}

TEST_F(FWorldCollisionTest, MovedResizedAndDestroyedActorsAreFollowed)
{
	Collision.Install(*World);
	AStaticMeshActor* Block = SpawnBlock(FVector(300.0, 0.0, 0.0), FVector(100.0));
	AWorldCollisionTestPawn* Pawn = SpawnPawn(FVector(0.0, 500.0, 90.0));
	FHitResult Hit;

	// The near face moves to 600 - 50 = 550.
	EXPECT_TRUE(Block->SetActorLocation(FVector(600.0, 0.0, 0.0)));
	ASSERT_TRUE(Trace(FVector::ZeroVector, FVector(1000.0, 0.0, 0.0), ECC_Pawn, Hit));
	EXPECT_NEAR(Hit.Distance, 550.0, ToleranceCm);
	// Replaces the scale of 1 that SpawnBlock set. The half extent grows from 50 to 150, so the
	// face is now at 600 - 150 = 450.
	Block->SetActorScale3D(FVector(3.0));
	ASSERT_TRUE(Trace(FVector::ZeroVector, FVector(1000.0, 0.0, 0.0), ECC_Pawn, Hit));
	EXPECT_NEAR(Hit.Distance, 450.0, ToleranceCm);

	// The pawn's capsule: radius 40, half height 90; a downward trace onto its top.
	ASSERT_TRUE(Trace(FVector(0.0, 500.0, 500.0), FVector(0.0, 500.0, -500.0), ECC_Pawn, Hit));
	// Centre plus half height: 90 + 90 = 180.
	EXPECT_NEAR(Hit.ImpactPoint.Z, 180.0, ToleranceCm);
	EXPECT_TRUE(Pawn->SetActorLocation(FVector(0.0, 500.0, 290.0)));
	// Moved and resized with no query in between, so both changes must be present in the next
	// trace: 290 + 120 = 410.
	Pawn->Capsule->SetCapsuleSize(40.0f, 120.0f);
	ASSERT_TRUE(Trace(FVector(0.0, 500.0, 500.0), FVector(0.0, 500.0, -500.0), ECC_Pawn, Hit));
	EXPECT_NEAR(Hit.ImpactPoint.Z, 410.0, ToleranceCm);
	EXPECT_EQ(Hit.GetActor(), Pawn);

	// A copy taken before the pawn is destroyed. A stored hit must then give null instead of a
	// pointer to the dead actor.
	FHitResult Kept = Hit;
	EXPECT_TRUE(Pawn->Destroy());
	EXPECT_EQ(Kept.GetActor(), nullptr);
	EXPECT_FALSE(Trace(FVector(0.0, 500.0, 500.0), FVector(0.0, 500.0, -500.0), ECC_Pawn, Hit));
	// Only the block is left; the pawn's capsule has been dropped from the mirror.
	EXPECT_EQ(Collision.NumMirroredComponents(), 1);
}

TEST_F(FWorldCollisionTest, SweepsOverlapsAndPenetrationsUseTheMirroredShapes)
{
	Collision.Install(*World);
	// A floor slab with its top at Z = 0 and a wall standing on it at X = 300..320.
	AStaticMeshActor* Floor = SpawnBlock(FVector(0.0, 0.0, -30.0), FVector(2000.0, 2000.0, 60.0));
	AStaticMeshActor* Wall = SpawnBlock(FVector(310.0, 0.0, 100.0), FVector(20.0, 400.0, 200.0));
	// The same size as the test pawn's capsule, but passed as a bare query shape with no actor
	// behind it.
	const FCollisionShape Capsule = FCollisionShape::MakeCapsule(40.0, 90.0);
	FHitResult Hit;

	// Walking toward the wall 1 cm above the floor: the capsule stops touching it.
	ASSERT_TRUE(World->SweepSingleByChannel(Hit, FVector(0.0, 0.0, 91.0), FVector(500.0, 0.0, 91.0), FQuat::Identity,
		ECC_Pawn, Capsule));
	EXPECT_EQ(Hit.GetActor(), Wall);
	// Location is the capsule's centre at contact, not the touched point: wall face 300 minus
	// radius 40 is 260.
	EXPECT_NEAR(Hit.Location.X, 260.0, ToleranceCm);
	EXPECT_TRUE(Hit.Normal.Equals(FVector(-1.0, 0.0, 0.0), ToleranceCm));

	// Falling onto the floor: rests with its bottom at Z = 0.
	ASSERT_TRUE(World->SweepSingleByChannel(Hit, FVector(0.0, 0.0, 300.0), FVector(0.0, 0.0, -300.0), FQuat::Identity,
		ECC_Pawn, Capsule));
	EXPECT_EQ(Hit.GetActor(), Floor);
	// The centre rests one half height above the floor's top: 0 + 90.
	EXPECT_NEAR(Hit.Location.Z, 90.0, ToleranceCm);
	EXPECT_TRUE(Hit.ImpactNormal.Equals(FVector(0.0, 0.0, 1.0), ToleranceCm));

	// Sunk 10 cm into the floor: the sweep starts penetrating and the penetration list pushes it up by 10.
	ASSERT_TRUE(World->SweepSingleByChannel(Hit, FVector(0.0, 0.0, 80.0), FVector(100.0, 0.0, 80.0), FQuat::Identity,
		ECC_Pawn, Capsule));
	EXPECT_TRUE(Hit.bStartPenetrating);
	// The bottom is at 80 - 90 = -10. The sweep ends at X = 100 and reaches only 140, so the wall
	// plays no part.
	EXPECT_NEAR(Hit.PenetrationDepth, 10.0, ToleranceCm);
	TArray<FOverlapResult> Overlaps;
	// The return value is the number of entries, and the direction in each points the way out of
	// the overlapped shape.
	ASSERT_EQ(World->ComputePenetrationsByChannel(Overlaps, FVector(0.0, 0.0, 80.0), ECC_Pawn, Capsule), 1);
	EXPECT_EQ(Overlaps[0].GetActor(), Floor);
	EXPECT_TRUE(Overlaps[0].PenetrationDirection.Equals(FVector(0.0, 0.0, 1.0), ToleranceCm));
	EXPECT_NEAR(Overlaps[0].PenetrationDepth, 10.0, ToleranceCm);
	FCollisionQueryParams IgnoreFloor;
	IgnoreFloor.AddIgnoredActor(Floor);
	const FVector Sunk(0.0, 0.0, 80.0);
	EXPECT_EQ(World->ComputePenetrationsByChannel(Overlaps, Sunk, ECC_Pawn, Capsule, IgnoreFloor), 0);
	const FCollisionShape SmallBox = FCollisionShape::MakeBox(FVector(10.0));
	// This box covers only Z = 70 to 90 and so stays clear of the floor.
	EXPECT_EQ(World->ComputePenetrationsByChannel(Overlaps, Sunk, ECC_Pawn, SmallBox), 0);

	// A box turned by 45 degrees reaches the wall where the unturned one does not.
	const FVector BoxCentre(260.0, 0.0, 100.0);
	const FCollisionShape Box = FCollisionShape::MakeBox(FVector(45.0, 10.0, 10.0));
	// Unturned, the half extent of 45 lies along X and reaches 260 + 45 = 305, 5 cm past the
	// wall's face at 300. A yaw of 90 degrees puts the half extent of 10 there instead, reaching
	// only 270.
	EXPECT_TRUE(World->OverlapBlockingTestByChannel(BoxCentre, FQuat::Identity, ECC_Pawn, Box));
	EXPECT_FALSE(World->OverlapBlockingTestByChannel(BoxCentre, FRotator(0.0, 90.0, 0.0).Quaternion(), ECC_Pawn, Box));
	FCollisionQueryParams IgnoreWall;
	IgnoreWall.AddIgnoredActor(Wall);
	// The box's lower side is at Z = 90, well above the floor, so nothing remains once the wall is
	// ignored.
	EXPECT_FALSE(World->OverlapBlockingTestByChannel(BoxCentre, FQuat::Identity, ECC_Pawn, Box, IgnoreWall));
	// Standing exactly on the floor is touching, not overlapping.
	EXPECT_FALSE(World->OverlapBlockingTestByChannel(FVector(0.0, 0.0, 90.0), FQuat::Identity, ECC_Pawn, Capsule));
	// A box shape cannot be swept.
	EXPECT_FALSE(World->SweepSingleByChannel(Hit, FVector(0.0, 0.0, 91.0), FVector(500.0, 0.0, 91.0), FQuat::Identity,
		ECC_Pawn, Box));
}
} // namespace
