/*
 * Builds an enemy's capsule and three mesh parts once, then sizes, colours and places them
 * whenever a state record is applied. The capsule and the parts scale from one body unit B, taken
 * from the game mode's height unit and the kind. ApplyEnemyState copies the record and sets
 * bStateReady, without which the per-frame update does nothing beyond the base class tick.
 */
#include "Korvanthel/Actors/KVEnemy.h"

#include "Core/MathUtility.h"
#include "CoreUObject/Reflection.h"
#include "Engine/CapsuleComponent.h"
#include "Engine/StaticMeshComponent.h"
#include "Engine/World.h"
#include "Movement/CharacterMovementComponent.h"

#include "Korvanthel/Actors/KVShapes.h"
#include "Korvanthel/Data/KVCatalogue.h"
#include "Korvanthel/Persistence/KVGameInstance.h"
#include "Korvanthel/World/KVGameMode.h"

BEGIN_CLASS(AKVEnemy, "/Script/Korvanthel")
FIELD_NOSAVE(Shape)
FIELD_NOSAVE(Head)
FIELD_NOSAVE(Core)
END_CLASS()

namespace
{
constexpr float ShapeScalePerCm = 0.01f; // basic shapes are 100 cm across

// The parts have no collision, so traces and overlaps meet only the capsule.
UStaticMeshComponent* MakePart(AKVEnemy& Enemy, const TCHAR* Name)
{
	UStaticMeshComponent* Part = Enemy.CreateDefaultSubobject<UStaticMeshComponent>(FName(Name));
	Part->SetupAttachment(Enemy.GetCapsuleComponent());
	Part->SetCollisionEnabled(ECollisionEnabled::NoCollision);
	return Part;
}

void PlacePart(UStaticMeshComponent* Part, const AKVEnemy::FBodyPart& Look, const TCHAR* Shape,
	const FLinearColor& Color, float BodyUnit)
{
	// With B at 200 cm, the body's height of 0.68 B becomes a mesh scale of 0.68 x 200 x 0.01 =
	// 1.36, which is 136 cm.
	ConfigureShapeMesh(Part, FString(Shape), Color, Look.SizeInB * static_cast<double>(BodyUnit * ShapeScalePerCm));
	Part->SetRelativeLocation(Look.PositionInB * static_cast<double>(BodyUnit));
}
} // namespace

// Along z the body spans -0.42 to 0.26 B and the head 0.22 to 0.44 B, so they overlap slightly and
// stay within the capsule's half height of 0.5 B.
const AKVEnemy::FBodyPart AKVEnemy::BodyBlock = {TEXT("Cube"), FVector(0.44, 0.44, 0.68), FVector(0.0, 0.0, -0.08)};
const AKVEnemy::FBodyPart AKVEnemy::HeadBlock = {TEXT("Cube"), FVector(0.32, 0.35, 0.22), FVector(0.04, 0.0, 0.33)};
const AKVEnemy::FBodyPart AKVEnemy::CoreBlock = {TEXT("Sphere"), FVector(0.36, 0.36, 0.36), FVector(0.24, 0.0, 0.1)};

AKVEnemy::AKVEnemy()
{
	PrimaryActorTick.bCanEverTick = true;
	UCapsuleComponent* Capsule = GetCapsuleComponent();
	Capsule->InitCapsuleSize(UnsizedCapsuleRadiusCm, UnsizedCapsuleHalfHeightCm);
	Capsule->SetCollisionResponseToChannel(ECC_Visibility, ECR_Block);
	UCharacterMovementComponent* Movement = GetCharacterMovement();
	Movement->bRunPhysicsWithNoController = true;
	Movement->SetWalkableFloorAngle(WalkableFloorAngleDeg);
	Movement->MaxAcceleration = EnemyMaxAcceleration;
	Shape = MakePart(*this, TEXT("Body"));
	Head = MakePart(*this, TEXT("Head"));
	Core = MakePart(*this, TEXT("Core"));
}

float AKVEnemy::GetBodyUnit(int32 Kind, float HeightUnit)
{
	return HeightUnit * (Kind == EKVEnemyKind::Guardian ? GuardianBodyInH : SoldierBodyInH);
}

void AKVEnemy::ApplyEnemyState(const FKVEnemyState& Record)
{
	State = Record;
	bStateReady = true;

	const UWorld* World = GetWorld();
	const AKVGameMode* GameMode = World != nullptr ? Cast<AKVGameMode>(World->GetAuthGameMode()) : nullptr;
	const float HeightUnit = GameMode != nullptr ? GameMode->GetHeightUnit() : AKVGameMode::DefaultHeightUnit;
	const int32 Kind = FMath::Clamp(State.Kind, 0, EKVEnemyKind::Num - 1);
	const float BodyUnit = GetBodyUnit(Kind, HeightUnit);

	// A height unit of 350 cm gives a soldier B = 200 cm, hence a radius of 45 and a half height
	// of 100; the guardian gets B = 472.5 cm.
	GetCapsuleComponent()->SetCapsuleSize(BodyUnit * CapsuleRadiusInB, BodyUnit * CapsuleHalfHeightInB);
	GetCharacterMovement()->MaxStepHeight = HeightUnit * StepHeightInH;

	PlacePart(Shape, BodyBlock, Kind == EKVEnemyKind::CurrentSplitter ? TEXT("Sphere") : TEXT("Cube"),
		ElementColor(GetEnemyElement(Kind)), BodyUnit);
	const UKVGameInstance* Instance = World != nullptr ? Cast<UKVGameInstance>(World->GetGameInstance()) : nullptr;
	const bool bSamples =
		Instance != nullptr && Instance->Profile != nullptr && Instance->Profile->Run.TechnicalSamples;
	FLinearColor HeadTint = HeadColor;
	// Starts from zero on every call, so applying a record without samples undoes an earlier tilt.
	FRotator HeadRotation = FRotator::ZeroRotator;
	if (bSamples && Kind >= EKVEnemyKind::PassCloser)
	{
		HeadRotation = SampleHeadRotation;
		HeadTint = Kind == EKVEnemyKind::CurrentSplitter ? SampleHeadColorSplitter : SampleHeadColorHeavy;
	}
	PlacePart(Head, HeadBlock, HeadBlock.Shape, HeadTint, BodyUnit);
	Head->SetRelativeRotation(HeadRotation);
	PlacePart(Core, CoreBlock, CoreBlock.Shape, CoreColor, BodyUnit);

	const FName LoreTag(Kind <= EKVEnemyKind::CatwalkHarrier ? SoldierTag : ElementalTag);
	if (!ActorHasTag(LoreTag))
	{
		Tags.Add(LoreTag);
	}
	Core->SetVisibility(Kind == EKVEnemyKind::Guardian && State.Exposure > 0.0f);
	SetActorLocation(State.Location);
	SetActorRotation(State.Rotation);
	SetActorHiddenInGame(State.Dead);
	SetActorEnableCollision(!State.Dead);
}
