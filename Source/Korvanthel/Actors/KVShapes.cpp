/*
 * Gives a mesh component its shape, size and tint, and decides which asset set blocks and sounds
 * draw from. ConfigureShapeMesh sets mesh, scale and material in that order and asks
 * UseTechnicalSamples about the armour sample; that answer depends on FindWorldOfContext reaching
 * a game instance. A step that fails returns early and keeps what was already set, so a missing
 * material still leaves a shaped and scaled block. ElementColor is a separate table lookup.
 */
#include "Korvanthel/Actors/KVShapes.h"

#include "Core/MathUtility.h"
#include "Engine/Actor.h"
#include "Engine/ActorComponent.h"
#include "Engine/AssetRegistry.h"
#include "Engine/Material.h"
#include "Engine/MaterialInstanceDynamic.h"
#include "Engine/StaticMesh.h"
#include "Engine/StaticMeshComponent.h"
#include "Engine/World.h"

#include "Korvanthel/Data/KVCatalogue.h"
#include "Korvanthel/Persistence/KVGameInstance.h"

namespace
{
const TCHAR* const PrototypeMaterialPath = TEXT("/Game/Prototype/M_Prototype.M_Prototype");
const TCHAR* const BasicShapeMaterialPath = TEXT("/Engine/BasicShapes/BasicShapeMaterial.BasicShapeMaterial");
const TCHAR* const ArmorMeshPath = TEXT("/Game/Consolidation/SM_Armor.SM_Armor");
const TCHAR* const ArmorPartPrefix = TEXT("Part_");
} // namespace

UWorld* FindWorldOfContext(const UObject* Context)
{
	if (Context == nullptr)
	{
		return nullptr;
	}
	if (const AActor* Actor = Cast<AActor>(Context))
	{
		return Actor->GetWorld();
	}
	if (const UActorComponent* Component = Cast<UActorComponent>(Context))
	{
		return Component->GetWorld();
	}
	// A plain object has no world of its own to ask, so the nearest enclosing actor answers first
	// and the outer chain is searched for a world only after that.
	if (const AActor* OuterActor = Context->GetTypedOuter<AActor>())
	{
		return OuterActor->GetWorld();
	}
	return Context->GetTypedOuter<UWorld>();
}

bool UseTechnicalSamples(const UObject* Context)
{
	const UWorld* World = FindWorldOfContext(Context);
	const UKVGameInstance* GI = World != nullptr ? Cast<UKVGameInstance>(World->GetGameInstance()) : nullptr;
	if (GI == nullptr || GI->Profile == nullptr)
	{
		return false;
	}
	// While a run is active its own flag decides, so a preference changed in mid-expedition has no
	// effect here until the run ends.
	if (GI->Profile->Run.Active)
	{
		return GI->Profile->Run.TechnicalSamples;
	}
	return GI->Preferences.TechnicalSamples;
}

void ConfigureShapeMesh(UStaticMeshComponent* Component, const FString& Shape, const FLinearColor& Color,
	const FVector& Scale)
{
	if (Component == nullptr)
	{
		return;
	}
	// The shape name fills both package and object, so "Cube" gives /Engine/BasicShapes/Cube.Cube.
	const FString ShapePath = FString::Printf(TEXT("/Engine/BasicShapes/%s.%s"), *Shape, *Shape);
	Component->SetStaticMesh(LoadObject<UStaticMesh>(nullptr, ShapePath));
	// The basic shape is already in place here, so an armour mesh that fails to load leaves the
	// block visible.
	if (UseTechnicalSamples(Component) && Component->GetName().StartsWith(FString(ArmorPartPrefix)))
	{
		if (UStaticMesh* Armor = LoadObject<UStaticMesh>(nullptr, ArmorMeshPath))
		{
			Component->SetStaticMesh(Armor);
		}
	}
	Component->SetRelativeScale3D(Scale);
	UMaterialInterface* Parent = LoadObject<UMaterialInterface>(nullptr, PrototypeMaterialPath);
	if (Parent == nullptr)
	{
		Parent = LoadObject<UMaterialInterface>(nullptr, BasicShapeMaterialPath);
	}
	if (Parent == nullptr)
	{
		return;
	}
	// A block shaped again keeps the instance it already owns (a rebuild of the mech does this 25 times).
	UMaterialInstanceDynamic* Tinted = Cast<UMaterialInstanceDynamic>(Component->GetMaterial(0));
	// Reuse needs an instance owned by this very component, since tinting a shared one would
	// recolour other blocks too, and one built on the parent chosen above.
	if (Tinted == nullptr || Tinted->GetOuter() != Component || Tinted->GetParentMaterial() != Parent)
	{
		Tinted = UMaterialInstanceDynamic::Create(Parent, Component);
	}
	if (Tinted == nullptr)
	{
		return;
	}
	Tinted->SetVectorParameterValue(FName(TEXT("Tint")), Color);
	Component->SetMaterial(0, Tinted);
}

FLinearColor ElementColor(int32 Element)
{
	static constexpr FLinearColor Colors[EKVElement::Num] = {
		FLinearColor(0.65f, 0.42f, 0.12f, 1.0f), // Tierra
		FLinearColor(0.40f, 0.90f, 0.70f, 1.0f), // Aire
		FLinearColor(0.15f, 0.55f, 1.0f, 1.0f),  // Agua
		FLinearColor(1.0f, 0.22f, 0.06f, 1.0f),  // Fuego
		FLinearColor(1.0f, 0.90f, 0.45f, 1.0f),  // Luz
		FLinearColor(0.60f, 0.22f, 0.95f, 1.0f), // Sombra
	};
	// Out-of-range elements take the nearest end: -1 gives Tierra and 9 gives Sombra.
	return Colors[FMath::Clamp(Element, 0, EKVElement::Num - 1)];
}
