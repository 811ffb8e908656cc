#include "Engine/SceneComponent.h"

#include "Engine/Engine/WorldTestFixture.h"
#include "Engine/StaticMesh.h"
#include "Engine/StaticMeshActor.h"
#include "Engine/StaticMeshComponent.h"
#include "Engine/World.h"

#include <gtest/gtest.h>

namespace
{
constexpr double Tolerance = 1.e-9;

void ExpectVector(const FVector& Actual, const FVector& Expected)
{
	EXPECT_NEAR(Actual.X, Expected.X, Tolerance);
	EXPECT_NEAR(Actual.Y, Expected.Y, Tolerance);
	EXPECT_NEAR(Actual.Z, Expected.Z, Tolerance);
}

class FSceneComponentTest : public FEngineFixture
{
protected:
	void SetUp() override
	{
		StartEngine();
		Actor = World->SpawnActor<AStaticMeshActor>(FVector(100.0, 0.0, 0.0), FRotator(0.0, 90.0, 0.0));
		Root = Actor->GetStaticMeshComponent();
		Root->SetRelativeScale3D(FVector(2.0, 1.0, 1.0));
		Child = NewObject<UStaticMeshComponent>(Actor, UStaticMeshComponent::StaticClass(), FName(TEXT("Child")));
		Child->SetupAttachment(Root);
		Child->SetRelativeLocation(FVector(10.0, 0.0, 0.0));
		Child->SetRelativeScale3D(FVector(1.0, 3.0, 1.0));
		Child->RegisterComponent();
	}

	AStaticMeshActor* Actor = nullptr;
	UStaticMeshComponent* Root = nullptr;
	UStaticMeshComponent* Child = nullptr;
};

TEST_F(FSceneComponentTest, ChildOfARotatedScaledParentScalesThenRotatesThenTranslates)
{
	// Parent: at (100, 0, 0), yaw 90, scale (2, 1, 1). The child's (10, 0, 0) is scaled to (20, 0, 0), turned by
	// the yaw to (0, 20, 0) and moved to (100, 20, 0); scales multiply per axis.
	ExpectVector(Child->GetComponentLocation(), FVector(100.0, 20.0, 0.0));
	ExpectVector(Child->GetComponentScale(), FVector(2.0, 3.0, 1.0));
	EXPECT_TRUE(Child->GetComponentRotation().Equals(FRotator(0.0, 90.0, 0.0), 1.e-9));
	ExpectVector(Child->GetForwardVector(), FVector(0.0, 1.0, 0.0));
	ExpectVector(Child->GetRightVector(), FVector(-1.0, 0.0, 0.0));

	// A grandchild turned another 90 degrees: (1, 0, 0) scaled by (2, 3, 1), turned by yaw 180 -> (-2, 0, 0).
	UStaticMeshComponent* Grandchild =
		NewObject<UStaticMeshComponent>(Actor, UStaticMeshComponent::StaticClass(), FName(TEXT("Grandchild")));
	Grandchild->SetupAttachment(Child);
	Grandchild->SetRelativeLocationAndRotation(FVector(1.0, 0.0, 0.0), FRotator(0.0, 90.0, 0.0));
	Grandchild->RegisterComponent();
	Child->SetRelativeRotation(FRotator(0.0, 90.0, 0.0));
	ExpectVector(Grandchild->GetComponentLocation(), FVector(98.0, 20.0, 0.0));
	EXPECT_TRUE(Grandchild->GetComponentRotation().Equals(FRotator(0.0, -90.0, 0.0), 1.e-9));

	// Moving the actor moves the whole tree.
	Actor->SetActorLocation(FVector(0.0, 0.0, 50.0));
	ExpectVector(Child->GetComponentLocation(), FVector(0.0, 20.0, 50.0));
	// Pitching the root nose-up sends the child's forward offset straight up (the scale X=2 applies first).
	Actor->SetActorRotation(FRotator(90.0, 0.0, 0.0));
	ExpectVector(Child->GetComponentLocation(), FVector(0.0, 0.0, 70.0));
}

TEST_F(FSceneComponentTest, WorldSettersSolveTheRelativeTransformThroughTheParent)
{
	Child->SetWorldLocation(FVector(100.0, 40.0, 0.0));
	// (0, 40, 0) from the parent, unturned to (40, 0, 0), unscaled to (20, 0, 0).
	ExpectVector(Child->GetRelativeLocation(), FVector(20.0, 0.0, 0.0));
	ExpectVector(Child->GetComponentLocation(), FVector(100.0, 40.0, 0.0));
	Child->SetWorldRotation(FRotator(0.0, 0.0, 0.0));
	EXPECT_TRUE(Child->GetRelativeRotation().Equals(FRotator(0.0, -90.0, 0.0), 1.e-9));
	Child->SetWorldScale3D(FVector(4.0, 4.0, 4.0));
	ExpectVector(Child->GetRelativeScale3D(), FVector(2.0, 4.0, 4.0));

	// Detaching keeps the world placement.
	const FVector Before = Child->GetComponentLocation();
	Child->DetachFromComponent();
	EXPECT_EQ(Child->GetAttachParent(), nullptr);
	ExpectVector(Child->GetComponentLocation(), Before);
	// A parent cannot be attached below its own child.
	EXPECT_TRUE(Child->AttachToComponent(Root));
	EXPECT_FALSE(Root->AttachToComponent(Child));
	EXPECT_FALSE(Child->AttachToComponent(nullptr));
}

TEST_F(FSceneComponentTest, AbsoluteFlagsTakeRelativeValuesAsWorldValues)
{
	Child->SetUsingAbsoluteRotation(true);
	Child->SetRelativeRotation(FRotator(0.0, 30.0, 0.0));
	EXPECT_EQ(Child->GetComponentRotation(), FRotator(0.0, 30.0, 0.0));
	ExpectVector(Child->GetComponentLocation(), FVector(100.0, 20.0, 0.0));
	Child->SetUsingAbsoluteScale(true);
	ExpectVector(Child->GetComponentScale(), FVector(1.0, 3.0, 1.0));
	Child->SetUsingAbsoluteLocation(true);
	ExpectVector(Child->GetComponentLocation(), FVector(10.0, 0.0, 0.0));
	Actor->SetActorLocation(FVector(-500.0, 0.0, 0.0));
	ExpectVector(Child->GetComponentLocation(), FVector(10.0, 0.0, 0.0));
}

TEST_F(FSceneComponentTest, BoundsFollowTheMeshAndTheCollisionSwitches)
{
	UStaticMesh* Cube = NewObject<UStaticMesh>();
	Cube->SetBounds(FBox(FVector(-50.0), FVector(50.0)));
	Root->SetStaticMesh(Cube);
	// (+-100, +-50, +-50) after the scale, turned by yaw 90 to (+-50, +-100, +-50), around (100, 0, 0).
	const FBox RootBox = Root->GetBounds();
	ASSERT_TRUE(RootBox.IsValid());
	ExpectVector(RootBox.Min, FVector(50.0, -100.0, -50.0));
	ExpectVector(RootBox.Max, FVector(150.0, 100.0, 50.0));

	Child->SetStaticMesh(Cube);
	Child->SetCollisionEnabled(ECollisionEnabled::NoCollision);
	FVector Origin;
	FVector Extent;
	Actor->GetActorBounds(true, Origin, Extent);
	ExpectVector(Origin, FVector(100.0, 0.0, 0.0));
	ExpectVector(Extent, FVector(50.0, 100.0, 50.0));
	// The child (at (100, 20, 0); (+-100, +-150, +-50) after its scale (2, 3, 1), (+-150, +-100, +-50) after
	// the yaw) reaches x -50..250 and y -80..120, so the full box is x -50..250, y -100..120.
	Actor->GetActorBounds(false, Origin, Extent);
	ExpectVector(Origin, FVector(100.0, 10.0, 0.0));
	ExpectVector(Extent, FVector(150.0, 110.0, 50.0));
	// With the actor's collision off nothing collides.
	Actor->SetActorEnableCollision(false);
	EXPECT_FALSE(Actor->GetComponentsBoundingBox(false).IsValid());
	EXPECT_EQ(Root->GetCollisionEnabled(), ECollisionEnabled::NoCollision);
	EXPECT_EQ(Root->GetBodyCollisionEnabled(), ECollisionEnabled::QueryAndPhysics);
}
} // namespace
