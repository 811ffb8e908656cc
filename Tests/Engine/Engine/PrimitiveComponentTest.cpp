/*
 * Starts a world through the shared engine fixture and checks what primitive components report
 * after their collision, placement, size or material changes. Each test spawns static mesh actors
 * into that world and works on their components directly. The listener test also registers a
 * recorder that writes each callback down as text, so a whole sequence of calls can be compared
 * with one ordered list. The recorder belongs to the fixture while the world refers to it by
 * address, so it has to be taken out of the world before the engine goes down.
 */
#include "Engine/PrimitiveComponent.h"

#include "Engine/CapsuleComponent.h"
#include "Engine/Engine/WorldTestFixture.h"
#include "Engine/MaterialInstanceDynamic.h"
#include "Engine/PrimitiveListener.h"
#include "Engine/StaticMeshActor.h"
#include "Engine/StaticMeshComponent.h"
#include "Engine/World.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace
{
// All four callbacks write into a single list, so the order between different kinds of event is
// checked as well as their number.
class FRecordingListener final : public IPrimitiveListener
{
public:
	std::vector<std::string> Events;

	void OnPrimitiveAdded(UPrimitiveComponent* Component) override { Record("Added", Component); }
	void OnPrimitiveMoved(UPrimitiveComponent* Component) override { Record("Moved", Component); }
	void OnPrimitiveChanged(UPrimitiveComponent* Component) override { Record("Changed", Component); }
	void OnPrimitiveRemoved(UPrimitiveComponent* Component) override { Record("Removed", Component); }

private:
	void Record(const char* What, UPrimitiveComponent* Component)
	{
		// The name is copied out as text during the callback, so an entry such as "Removed.X" can
		// still be read once the component is gone.
		Events.push_back(std::string(What) + "." + Component->GetName().ToUtf8());
	}
};

class FPrimitiveComponentTest : public FEngineFixture
{
protected:
	void SetUp() override { StartEngine(); }
	// Runs after every test, including those that never registered the listener, so removing an
	// unknown listener has to be harmless. It comes before the base teardown so that the world no
	// longer refers to this fixture's member when it is dismantled.
	void TearDown() override
	{
		if (World != nullptr)
		{
			World->RemovePrimitiveListener(&Listener);
		}
		FEngineFixture::TearDown();
	}

	FRecordingListener Listener;
};

TEST_F(FPrimitiveComponentTest, ProfilesSetTheEnabledStateAndEveryResponse)
{
	AStaticMeshActor* Block = World->SpawnActor<AStaticMeshActor>();
	UStaticMeshComponent* Mesh = Block->GetStaticMeshComponent();
	EXPECT_EQ(Mesh->GetCollisionProfileName(), FName(TEXT("BlockAll")));
	EXPECT_EQ(Mesh->GetCollisionEnabled(), ECollisionEnabled::QueryAndPhysics);
	EXPECT_EQ(Mesh->GetCollisionResponseToChannel(ECC_Visibility), ECR_Block);

	ASSERT_TRUE(Mesh->SetCollisionProfileName(FName(TEXT("NoCollision"))));
	EXPECT_EQ(Mesh->GetCollisionEnabled(), ECollisionEnabled::NoCollision);
	EXPECT_EQ(Mesh->GetCollisionResponseToChannel(ECC_Pawn), ECR_Ignore);

	// The lookup ignores case: "pawn" is accepted, and the stored name later compares equal to
	// "Pawn".
	ASSERT_TRUE(Mesh->SetCollisionProfileName(FName(TEXT("pawn"))));
	EXPECT_EQ(Mesh->GetCollisionObjectType(), ECC_Pawn);
	EXPECT_EQ(Mesh->GetCollisionResponseToChannel(ECC_Pawn), ECR_Block);
	EXPECT_EQ(Mesh->GetCollisionResponseToChannel(ECC_Visibility), ECR_Ignore);
	// The game lets the mech block visibility explicitly.
	Mesh->SetCollisionResponseToChannel(ECC_Visibility, ECR_Block);
	EXPECT_EQ(Mesh->GetCollisionResponseToChannel(ECC_Visibility), ECR_Block);

	// The next two calls are meant to be rejected, so the log is silenced around them. The switch
	// is static and would stay off for later tests; a failed EXPECT carries on to the line that
	// restores it, where a failed ASSERT would return early.
	FLog::SetStdoutEnabled(false);
	EXPECT_FALSE(Mesh->SetCollisionProfileName(FName(TEXT("BlockAllDynamicTypo"))));
	Mesh->SetCollisionEnabled(static_cast<ECollisionEnabled::Type>(7));
	FLog::SetStdoutEnabled(true);
	// The rejected calls leave everything as it was, and the single-channel override made earlier
	// has not changed the profile name either.
	EXPECT_EQ(Mesh->GetCollisionProfileName(), FName(TEXT("Pawn")));
	EXPECT_EQ(Mesh->GetCollisionEnabled(), ECollisionEnabled::QueryAndPhysics);
	EXPECT_EQ(Mesh->GetCollisionResponseToChannel(static_cast<ECollisionChannel>(40)), ECR_Ignore);

	// The actor switch overrides the component until it is switched back.
	Mesh->SetCollisionEnabled(ECollisionEnabled::QueryOnly);
	Block->SetActorEnableCollision(false);
	EXPECT_EQ(Mesh->GetCollisionEnabled(), ECollisionEnabled::NoCollision);
	EXPECT_FALSE(Mesh->IsQueryCollisionEnabled());
	Block->SetActorEnableCollision(true);
	// Reading QueryOnly, not the profile's QueryAndPhysics, proves that the component's own
	// setting was kept while the actor switch hid it.
	EXPECT_EQ(Mesh->GetCollisionEnabled(), ECollisionEnabled::QueryOnly);
	EXPECT_TRUE(Mesh->IsQueryCollisionEnabled());
}

TEST_F(FPrimitiveComponentTest, ListenersHearEveryJoinMoveChangeAndLeave)
{
	AStaticMeshActor* Existing = World->SpawnActor<AStaticMeshActor>(FVector(1.0, 0.0, 0.0), FRotator());
	// Registering late still reports the component that is already in the world, so a listener
	// needs no separate scan at start.
	World->AddPrimitiveListener(&Listener);
	ASSERT_EQ(Listener.Events.size(), 1u);
	EXPECT_EQ(Listener.Events[0], "Added." + Existing->GetStaticMeshComponent()->GetName().ToUtf8());

	Listener.Events.clear();
	AStaticMeshActor* Block = World->SpawnActor<AStaticMeshActor>(FVector(5.0, 0.0, 0.0), FRotator());
	const std::string Name = Block->GetStaticMeshComponent()->GetName().ToUtf8();
	// Reported once, already in place.
	ASSERT_EQ(Listener.Events.size(), 1u);
	EXPECT_EQ(Listener.Events[0], "Added." + Name);
	EXPECT_EQ(Block->GetStaticMeshComponent()->GetComponentLocation(), FVector(5.0, 0.0, 0.0));

	Listener.Events.clear();
	Block->SetActorLocation(FVector(6.0, 0.0, 0.0));
	Block->SetActorEnableCollision(false);
	Block->SetActorHiddenInGame(true);
	Block->SetActorHiddenInGame(true);
	Block->GetStaticMeshComponent()->SetCollisionProfileName(FName(TEXT("NoCollision")));
	Block->Destroy();
	// Six calls give five events: the move, collision off, hiding, the profile change and the
	// removal. The second SetActorHiddenInGame(true) changes nothing and stays silent, while the
	// profile change is reported even though the actor switch already turned collision off.
	const std::vector<std::string> Expected = {"Moved." + Name, "Changed." + Name, "Changed." + Name, "Changed." + Name,
		"Removed." + Name};
	EXPECT_EQ(Listener.Events, Expected);
	EXPECT_TRUE(Block->IsHidden());
}

TEST_F(FPrimitiveComponentTest, CapsuleSizesAreSanitisedAndScaled)
{
	AStaticMeshActor* Holder = World->SpawnActor<AStaticMeshActor>();
	UCapsuleComponent* Capsule =
		NewObject<UCapsuleComponent>(Holder, UCapsuleComponent::StaticClass(), FName(TEXT("Capsule")));
	Capsule->SetupAttachment(Holder->GetRootComponent());
	Capsule->RegisterComponent();
	Capsule->SetCapsuleSize(78.75f, 175.0f);
	EXPECT_FLOAT_EQ(Capsule->GetScaledCapsuleRadius(), 78.75f);
	EXPECT_FLOAT_EQ(Capsule->GetScaledCapsuleHalfHeight(), 175.0f);
	// A negative radius is clamped to 0.
	Capsule->SetCapsuleSize(-5.0f, 10.0f);
	EXPECT_FLOAT_EQ(Capsule->GetUnscaledCapsuleRadius(), 0.0f);
	// The half height includes the round caps, so it cannot be less than the radius: 20 is raised
	// to 50.
	Capsule->SetCapsuleSize(50.0f, 20.0f);
	EXPECT_FLOAT_EQ(Capsule->GetUnscaledCapsuleHalfHeight(), 50.0f);
	Capsule->SetCapsuleSize(40.0f, 100.0f);
	// The radius takes 2, the smaller horizontal scale: 40 * 2 = 80. The half height becomes 100 *
	// 0.5 = 50, which is below the new radius and is raised to 80, so the bounds are a cube.
	Holder->SetActorScale3D(FVector(2.0, 3.0, 0.5));
	EXPECT_FLOAT_EQ(Capsule->GetScaledCapsuleRadius(), 80.0f);
	EXPECT_FLOAT_EQ(Capsule->GetScaledCapsuleHalfHeight(), 80.0f);
	const FBox Box = Capsule->GetBounds();
	EXPECT_EQ(Box.GetExtent(), FVector(80.0, 80.0, 80.0));
}

TEST_F(FPrimitiveComponentTest, DynamicMaterialInstancesCarryTheTintOverTheirParent)
{
	AStaticMeshActor* Block = World->SpawnActor<AStaticMeshActor>();
	UStaticMeshComponent* Mesh = Block->GetStaticMeshComponent();
	UMaterialInterface* Base = NewObject<UMaterialInterface>();
	Base->SetVectorParameterDefault(FName(TEXT("Tint")), FLinearColor::White);
	Base->SetVectorParameterDefault(FName(TEXT("Glow")), FLinearColor::Black);
	EXPECT_EQ(UMaterialInstanceDynamic::Create(nullptr, Mesh), nullptr);
	UMaterialInstanceDynamic* Instance = UMaterialInstanceDynamic::Create(Base, Mesh);
	ASSERT_NE(Instance, nullptr);
	EXPECT_EQ(Instance->GetOuter(), Mesh);
	Instance->SetVectorParameterValue(FName(TEXT("Tint")), FLinearColor(0.14f, 0.23f, 0.25f, 1.0f));
	Mesh->SetMaterial(0, Instance);
	EXPECT_EQ(Mesh->GetMaterial(0), Instance);
	EXPECT_EQ(Mesh->GetMaterial(3), nullptr);
	FLinearColor Tint;
	ASSERT_TRUE(Mesh->GetMaterial(0)->GetVectorParameterValue(FName(TEXT("tint")), Tint));
	EXPECT_EQ(Tint, FLinearColor(0.14f, 0.23f, 0.25f, 1.0f));
	// Starts as white so that a lookup that returned true without writing would fail. The instance
	// never sets Glow, so black can only come from the parent's default.
	FLinearColor Glow(1.0f, 1.0f, 1.0f, 1.0f);
	ASSERT_TRUE(Instance->GetVectorParameterValue(FName(TEXT("Glow")), Glow));
	EXPECT_EQ(Glow, FLinearColor::Black);
	// A failed lookup must leave the caller's value alone, hence a colour that no parameter uses.
	FLinearColor Missing(0.5f, 0.5f, 0.5f, 0.5f);
	EXPECT_FALSE(Instance->GetVectorParameterValue(FName(TEXT("Nope")), Missing));
	EXPECT_EQ(Missing, FLinearColor(0.5f, 0.5f, 0.5f, 0.5f));
	// The instance lives as long as the component references it.
	RunFrames(1);
	CollectGarbage();
	EXPECT_TRUE(IsValid(Instance));
}
} // namespace
