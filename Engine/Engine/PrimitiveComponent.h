#pragma once

// UPrimitiveComponent: a scene component with a shape: collision settings, shadow casting and bounds.
// Collision state is the component's enabled state (ECollisionEnabled, 0..3) and a response per channel, both
// set together by a profile name: "BlockAll" (query and physics, blocks every channel), "NoCollision" (nothing),
// "Pawn" (query and physics; blocks every channel but Visibility and Camera). The owner's actor-level switch
// overrides the component: with it off, GetCollisionEnabled reports NoCollision. Every change that can alter
// collision or placement is reported to the world's primitive listeners.

#include "Core/Box.h"
#include "Core/Name.h"
#include "Engine/EngineTypes.h"
#include "Engine/SceneComponent.h"

class UPrimitiveComponent : public USceneComponent
{
	DECLARE_CLASS(UPrimitiveComponent, USceneComponent)

public:
	UPrimitiveComponent();

	// The effective state: NoCollision when the owner's actor collision is off, else the component's own.
	ECollisionEnabled::Type GetCollisionEnabled() const;
	// The component's own setting, whatever the owner's switch says.
	ECollisionEnabled::Type GetBodyCollisionEnabled() const { return CollisionEnabled; }
	void SetCollisionEnabled(ECollisionEnabled::Type NewType);
	// True when the effective state takes part in queries (QueryOnly or QueryAndPhysics).
	bool IsQueryCollisionEnabled() const;
	// True when the effective state is not NoCollision.
	bool IsCollisionEnabled() const { return GetCollisionEnabled() != ECollisionEnabled::NoCollision; }

	// Applies a known profile (enabled state and every response); false and a warning for an unknown name,
	// which changes nothing.
	bool SetCollisionProfileName(FName ProfileName);
	FName GetCollisionProfileName() const { return CollisionProfileName; }
	void SetCollisionResponseToChannel(ECollisionChannel Channel, ECollisionResponse Response);
	void SetCollisionResponseToAllChannels(ECollisionResponse Response);
	ECollisionResponse GetCollisionResponseToChannel(ECollisionChannel Channel) const;
	// Channel used when this primitive moves or is tested as an object.
	ECollisionChannel GetCollisionObjectType() const { return ObjectType; }
	void SetCollisionObjectType(ECollisionChannel Channel);

	void SetCastShadow(bool bNewCastShadow) { bCastShadow = bNewCastShadow; }
	bool GetCastShadow() const { return bCastShadow; }

	// World-space axis-aligned bounds of the shape, kept with the transform; invalid for a shape-less component.
	const FBox& GetBounds() const { return Bounds; }
	// The bounds the shape would have under LocalToWorld.
	virtual FBox CalcBounds(const FTransform& LocalToWorld) const;
	// Recomputes the bounds after a shape change (mesh, capsule size) and reports it.
	void UpdateBounds();

	void OnRegister() override;
	void OnUnregister() override;

	// Internal: the owner's actor-level collision switch or hidden state changed.
	void NotifyCollisionChanged();

protected:
	void OnUpdateTransform() override;

private:
	ECollisionEnabled::Type CollisionEnabled = ECollisionEnabled::QueryAndPhysics;
	FName CollisionProfileName;
	ECollisionResponse Responses[ECC_MAX] = {ECR_Block, ECR_Block, ECR_Block, ECR_Block, ECR_Block, ECR_Block,
		ECR_Block, ECR_Block};
	ECollisionChannel ObjectType = ECC_WorldStatic;
	bool bCastShadow = true;
	FBox Bounds;
};
