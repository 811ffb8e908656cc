/*
 * Flies shots by line trace and turns what they meet into damage. RestoreState copies a record
 * into State, which steers everything after it; Tick cuts the frame into steps that trace, move
 * and spend range, and hands a hit to ResolveHit. That finishes the shot, directly or through one
 * of the two blasts, or lets it pierce and fly on. The Hits list links flight and damage: it keeps
 * pierced enemies out of later traces and limits what a blast may add to them. Once bResolved is
 * set, no further damage starts.
 */
#include "Korvanthel/Actors/KVProjectile.h"

#include "Core/MathUtility.h"
#include "CoreUObject/Reflection.h"
#include "Engine/CollisionQueryParams.h"
#include "Engine/DrawDebugHelpers.h"
#include "Engine/HitResult.h"
#include "Engine/StaticMeshComponent.h"
#include "Engine/World.h"

#include "Korvanthel/Actors/KVEnemy.h"
#include "Korvanthel/Actors/KVPawn.h"
#include "Korvanthel/Actors/KVProp.h"
#include "Korvanthel/Actors/KVShapes.h"
#include "Korvanthel/Data/KVCatalogue.h"
#include "Korvanthel/World/KVGameMode.h"
#include "Korvanthel/World/KVSpatial.h"

BEGIN_CLASS(AKVProjectile, "/Script/Korvanthel")
FIELD_NOSAVE(Shape)
END_CLASS()

namespace
{
constexpr float AreaScalePerH = 0.001f;   // an Area shot's sphere: 0.1 H across
constexpr float ShotScalePerH = 0.00045f; // every other shot's: 0.045 H across

// Splits the props between the two sides: hostile shots and bombs damage only these kinds, while
// the mech's shots and blasts spare them.
bool IsProtectedKind(int32 Kind)
{
	return Kind == EKVPropKind::Station || Kind == EKVPropKind::Cargo;
}
} // namespace

AKVProjectile::AKVProjectile()
{
	PrimaryActorTick.bCanEverTick = true;
	Shape = CreateDefaultSubobject<UStaticMeshComponent>(FName(TEXT("Tracer")));
	SetRootComponent(Shape);
	Shape->SetCollisionEnabled(ECollisionEnabled::NoCollision);
}

AKVGameMode* AKVProjectile::GetKVGameMode() const
{
	const UWorld* World = GetWorld();
	return World != nullptr ? Cast<AKVGameMode>(World->GetAuthGameMode()) : nullptr;
}

void AKVProjectile::RestoreState(const FKVShotState& Record)
{
	State = Record;
	const AKVGameMode* GameMode = GetKVGameMode();
	const float HeightUnit = GameMode != nullptr ? GameMode->GetHeightUnit() : AKVGameMode::DefaultHeightUnit;
	// With a height unit of 200 an Area shot gets scale 0.2, a sphere 20 cm across, and any other
	// shot 0.09, or 9 cm.
	const float Scale = HeightUnit * (State.Geometry == EKVWeaponGeometry::Area ? AreaScalePerH : ShotScalePerH);
	const FLinearColor Color = State.Hostile ? HostileLinearColor : ElementColor(State.Element);
	ConfigureShapeMesh(Shape, FString(TEXT("Sphere")), Color, FVector(Scale));
	SetActorLocation(State.Location);
}

bool AKVProjectile::MarkResolved()
{
	if (bResolved)
	{
		return false;
	}
	bResolved = true;
	SetActorTickEnabled(false);
	return true;
}

float AKVProjectile::BlastFalloff(double Distance, float Radius)
{
	const double Third = static_cast<double>(Radius) / 3.0;
	if (Distance < Third)
	{
		return 1.0f;
	}
	// For a radius of 300: at 100 the result is 1, at 200 it is 1 - 100 * 0.975 / 300 = 0.675, and
	// at 300 it is 0.35.
	return static_cast<float>(1.0 - (Distance - Third) * static_cast<double>(BlastRimFalloff) / Radius);
}

float AKVProjectile::GetDealtTo(int32 EnemyId) const
{
	float Dealt = 0.0f;
	for (const FKVHitRecord& Hit : State.Hits)
	{
		if (Hit.Id == EnemyId)
		{
			Dealt += Hit.Amount;
		}
	}
	return Dealt;
}

bool AKVProjectile::IsListedInHits(int32 EnemyId) const
{
	for (const FKVHitRecord& Hit : State.Hits)
	{
		if (Hit.Id == EnemyId)
		{
			return true;
		}
	}
	return false;
}

void AKVProjectile::DrawSegment(const FVector& From, const FVector& To) const
{
	const FColor Color = State.Hostile ? HostileLineColor : ElementColor(State.Element).ToFColor(true);
	const float Thickness = State.Geometry == EKVWeaponGeometry::Area ? AreaTracerThickness : TracerThickness;
	// Each segment outlives its frame, so the last few join into a streak: 0.055 s is about three
	// frames at 60 per second.
	DrawDebugLine(GetWorld(), From, To, Color, false, TracerSeconds, 0, Thickness);
}

void AKVProjectile::DrawLandingMark(float HeightUnit) const
{
	UWorld* World = GetWorld();
	const FVector Center = State.BlastTarget - FVector(0.0, 0.0, HeightUnit * LandingMarkDropInH);
	const double Radius = State.Radius;
	// The corner offset applies to both axes, so the cross ends at 0.65 * 1.414 = 0.92 of the
	// radius, just inside the circle.
	const double Corner = Radius * LandingCrossFraction;
	// A lifetime of -1 shows the mark for a single frame, which is why every sub-step of a bomb
	// draws it again.
	DrawDebugCircle(World, Center, Radius, LandingMarkSegments, HostileLineColor, false, -1.0f, 0,
		LandingMarkThickness);
	DrawDebugLine(World, Center + FVector(-Corner, -Corner, 0.0), Center + FVector(Corner, Corner, 0.0),
		HostileLineColor, false, -1.0f, 0, LandingMarkThickness);
	DrawDebugLine(World, Center + FVector(-Corner, Corner, 0.0), Center + FVector(Corner, -Corner, 0.0),
		HostileLineColor, false, -1.0f, 0, LandingMarkThickness);
}

void AKVProjectile::Tick(float DeltaSeconds)
{
	AActor::Tick(DeltaSeconds);
	AKVGameMode* GameMode = GetKVGameMode();
	// Written as a negated comparison so that a NaN time is refused along with zero and negative
	// ones.
	if (GameMode == nullptr || bResolved || !(DeltaSeconds > 0.0f))
	{
		return;
	}
	UWorld* World = GetWorld();
	const float HeightUnit = GameMode->GetHeightUnit();
	// Shots never hit each other, and a shot never hits what it must leave alone. The list is made once a frame;
	// an enemy pierced during the frame joins it.
	FCollisionQueryParams Params;
	Params.AddIgnoredActor(this);
	for (const AKVProjectile* Shot : GameMode->Shots)
	{
		if (IsValid(Shot))
		{
			Params.AddIgnoredActor(Shot);
		}
	}
	for (const AKVEnemy* Enemy : GameMode->Enemies)
	{
		// A hostile shot passes through all enemies; a mech shot passes only through those it has
		// already damaged.
		if (IsValid(Enemy) && (State.Hostile || IsListedInHits(Enemy->State.Id)))
		{
			Params.AddIgnoredActor(Enemy);
		}
	}
	if (!State.Hostile)
	{
		Params.AddIgnoredActor(GameMode->Robot);
	}
	float TimeLeft = DeltaSeconds;
	int32 SubSteps = 0;
	for (; SubSteps < MaxSubStepsPerFrame && TimeLeft > MinStepSeconds; ++SubSteps)
	{
		float StepSeconds = TimeLeft;
		if (State.HostileArea)
		{
			// A bomb's step is the smallest of its flight time, 1/120 s and what is left of the
			// frame, so a frame of 1/30 s takes about four steps.
			StepSeconds = FMath::Min(FMath::Min(State.FlightRemaining, BombMaxStepSeconds), TimeLeft);
			// The loop condition already ensures that TimeLeft is large enough, so a tiny step
			// here means the flight time is spent, for instance in a record restored at its very
			// end.
			if (!(StepSeconds > MinStepSeconds))
			{
				DetonateHostileArea();
				Destroy();
				return;
			}
		}
		const double Step = StepSeconds;
		// Uses the velocity from the start of the step, so the velocity must be updated after this
		// line. For constant acceleration the position is then exact at any step length.
		FVector Delta = State.Velocity * Step + State.Acceleration * (Step * Step * 0.5);
		const double Length = Delta.Size();
		if (Length > State.Remaining)
		{
			// Shortens the last step to the range left: with 30 cm remaining and a step of 50 cm,
			// Delta is scaled by 0.6. The Max keeps a negative range from turning the shot
			// backwards.
			Delta = Delta * (FMath::Max(static_cast<double>(State.Remaining), 0.0) / Length);
		}
		const double StepLength = Delta.Size();
		const FVector From = GetActorLocation();
		const FVector To = From + Delta;

		FHitResult Hit;
		// Tracing the whole segment before moving keeps a fast shot from jumping over something
		// thin between two positions.
		const bool bHit = World->LineTraceSingleByChannel(Hit, From, To, ECC_Visibility, Params);
		DrawSegment(From, To);
		SetActorLocation(bHit ? Hit.ImpactPoint : To);
		State.Velocity += State.Acceleration * Step;
		State.Remaining -= static_cast<float>(StepLength);
		// State follows the actor after every move, so the record holds the present position at
		// any time.
		State.Location = GetActorLocation();
		if (State.HostileArea)
		{
			State.FlightRemaining = FMath::Max(State.FlightRemaining - StepSeconds, 0.0f);
			DrawLandingMark(HeightUnit);
		}
		if (bHit)
		{
			const FVector HitPoint = Hit.ImpactPoint;
			if (ResolveHit(Hit.GetActor(), HitPoint))
			{
				Destroy();
				return;
			}
			// Repeats the placement made in ResolveHit. It starts from HitPoint, not from the
			// current location, so the advance is not added twice.
			SetActorLocation(HitPoint + State.Velocity.GetSafeNormal() * static_cast<double>(PierceAdvanceCm));
			State.Location = GetActorLocation();
			const AKVEnemy* Pierced = Cast<AKVEnemy>(Hit.GetActor());
			if (Pierced != nullptr && IsListedInHits(Pierced->State.Id))
			{
				// The advance may still leave the shot inside the enemy's body; without this the
				// next trace could hit the same enemy again.
				Params.AddIgnoredActor(Pierced);
			}
		}
		// At the end of its range or time a bomb or a mech Area shot explodes where it is; any
		// other shot just disappears.
		if (State.Remaining <= EndOfRangeCm || (State.HostileArea && State.FlightRemaining <= MinStepSeconds))
		{
			if (State.HostileArea)
			{
				DetonateHostileArea();
			}
			else if (!State.Hostile && State.Geometry == EKVWeaponGeometry::Area)
			{
				DetonateBlast();
			}
			Destroy();
			return;
		}
		TimeLeft -= StepSeconds;
	}
	// 256 steps of 1/120 s cover about 2.13 s, so only a longer frame gets here with a bomb still
	// in flight.
	if (State.HostileArea && TimeLeft > MinStepSeconds)
	{
		// A bomb that cannot follow its arc within one frame's sub-steps is dropped rather than teleported.
		Destroy();
	}
}

bool AKVProjectile::ResolveHit(AActor* HitActor, const FVector& HitPoint)
{
	AKVGameMode* GameMode = GetKVGameMode();
	if (GameMode == nullptr || bResolved)
	{
		// True tells Tick to destroy the projectile, which suits a shot that is already resolved.
		return true;
	}
	// Whatever the bomb touches sets it off; the blast alone decides who is damaged, so the
	// touched actor gets no separate hit.
	if (State.HostileArea)
	{
		DetonateHostileArea();
		return true;
	}
	AKVEnemy* Enemy = Cast<AKVEnemy>(HitActor);
	AKVProp* Prop = Cast<AKVProp>(HitActor);
	const bool bArea = State.Geometry == EKVWeaponGeometry::Area;
	// Requiring Penetrated to be 0 limits a shot to one pierce: the second enemy always ends it.
	const bool bMayPierce =
		!State.Hostile && Enemy != nullptr && State.Behavior == EKVWeaponBehavior::Pierce && State.Penetrated == 0;
	// An Area shot must stay unresolved here, because DetonateBlast refuses a resolved shot and
	// marks it itself. Marking it early would lose the blast.
	if (!bMayPierce && !bArea)
	{
		(void)MarkResolved();
	}
	// Every return below must first call EndImpact. The blast opens a pair of its own inside this
	// one, so the pairs nest.
	GameMode->BeginImpact();
	if (State.Hostile)
	{
		if (HitActor != nullptr && HitActor == GameMode->Robot)
		{
			// The negated velocity points back to where the shot came from, which gives the mech's
			// frontal guard a direction to test.
			GameMode->Robot->ReceiveDamage(State.Damage, State.Element, -State.Velocity);
		}
		else if (Prop != nullptr && IsProtectedKind(Prop->State.Kind))
		{
			Prop->ReceiveDamage(State.Damage);
		}
	}
	else if (Enemy != nullptr)
	{
		const int32 EnemyId = Enemy->State.Id;
		const float Dealt = GetDealtTo(EnemyId);
		float Cap = 0.0f;
		if (bArea)
		{
			// An Area shot that pierces deals up to 40% on contact and leaves the rest to its
			// blast. One that cannot pierce deals nothing on contact, since the blast at the same
			// point does it.
			Cap = bMayPierce ? State.Damage * PierceFirstCapArea : 0.0f;
		}
		else
		{
			Cap = State.Penetrated >= 1 ? State.Damage * PiercedCapDirect : State.Damage;
		}
		// With Damage 100, a direct piercing shot deals 100 to the first enemy and 60 to the
		// second. A piercing Area shot deals 40 to the first, leaving at most 60 for its blast.
		const float Amount = FMath::Max(FMath::Min(State.Damage - Dealt, Cap), 0.0f);
		if (bMayPierce)
		{
			// Penetrated, the location and the hit record are written before ApplyDamage, so
			// whatever the damage sets off already finds the pierce in State.
			State.Penetrated += 1;
			SetActorLocation(HitPoint + State.Velocity.GetSafeNormal() * static_cast<double>(PierceAdvanceCm));
			State.Location = GetActorLocation();
		}
		if (Amount > 0.0f)
		{
			FKVHitRecord Record;
			Record.Id = EnemyId;
			Record.Amount = Amount;
			State.Hits.Add(Record);
			(void)Enemy->ApplyDamage(Amount, State.Element, State.Behavior, false, &HitPoint);
		}
		if (bMayPierce)
		{
			GameMode->EndImpact();
			return false;
		}
	}
	else if (Prop != nullptr)
	{
		if (bArea)
		{
			// The blast damages props itself, so returning here keeps this prop from being hit
			// twice.
			DetonateBlast();
			GameMode->EndImpact();
			return true;
		}
		if (!IsProtectedKind(Prop->State.Kind))
		{
			Prop->ReceiveDamage(State.Damage);
		}
	}
	// Reached by an Area shot that struck the world or an enemy it may not pierce.
	if (!State.Hostile && bArea)
	{
		DetonateBlast();
	}
	GameMode->EndImpact();
	return true;
}

void AKVProjectile::DetonateBlast()
{
	AKVGameMode* GameMode = GetKVGameMode();
	if (GameMode == nullptr || State.Hostile || bResolved)
	{
		return;
	}
	(void)MarkResolved();
	GameMode->BeginImpact();
	UWorld* World = GetWorld();
	const FVector Center = GetActorLocation();
	const float Radius = State.Radius;
	DrawDebugSphere(World, Center, Radius, BlastSegments, BlastColor, false, BlastSeconds, 0, BlastThickness);

	// Kills and failures can change the game mode's lists during the walk, so it walks copies.
	const TArray<AKVEnemy*> Enemies = GameMode->Enemies;
	for (AKVEnemy* Enemy : Enemies)
	{
		if (!IsValid(Enemy) || Enemy->State.Dead)
		{
			continue;
		}
		const FVector EnemyLocation = Enemy->GetActorLocation();
		const double Distance = FVector::Dist(Center, EnemyLocation);
		// An enemy exactly on the rim is still hit, while the props below need to be strictly
		// inside; a NaN distance fails both tests.
		if (!(Distance <= Radius))
		{
			continue;
		}
		FCollisionQueryParams Params;
		Params.AddIgnoredActor(this);
		Params.AddIgnoredActor(GameMode->Robot);
		// Enemies do not shield one another from the blast, but anything else that blocks
		// visibility does. A trace that meets nothing counts as a clear view.
		for (const AKVEnemy* Other : Enemies)
		{
			if (Other != Enemy)
			{
				Params.AddIgnoredActor(Other);
			}
		}
		FHitResult Hit;
		if (World->LineTraceSingleByChannel(Hit, Center, EnemyLocation, ECC_Visibility, Params)
			&& Hit.GetActor() != Enemy)
		{
			continue;
		}
		// The smaller of two limits: with Damage 100, 40 already dealt and a falloff of 0.675, the
		// result is min(60, 67.5) = 60. Contact and blast together never exceed Damage.
		const float Amount = FMath::Max(
			FMath::Min(State.Damage - GetDealtTo(Enemy->State.Id), State.Damage * BlastFalloff(Distance, Radius)),
			0.0f);
		if (Amount > 0.0f)
		{
			const FVector Edge = Enemy->GetEdgePointTowards(Center);
			(void)Enemy->ApplyDamage(Amount, State.Element, State.Behavior, false, &Edge);
		}
	}

	// Copied only after the enemies are done, so changes their deaths made to the list are
	// included.
	const TArray<AKVProp*> Props = GameMode->Props;
	for (AKVProp* Prop : Props)
	{
		if (!IsValid(Prop) || !Prop->IsLive() || IsProtectedKind(Prop->State.Kind))
		{
			continue;
		}
		const FVector PropLocation = Prop->GetActorLocation();
		if (!(FVector::Dist(Center, PropLocation) < Radius))
		{
			continue;
		}
		FCollisionQueryParams Params;
		Params.AddIgnoredActor(this);
		Params.AddIgnoredActor(GameMode->Robot);
		for (const AKVEnemy* Enemy : Enemies)
		{
			Params.AddIgnoredActor(Enemy);
		}
		FHitResult Hit;
		if (World->LineTraceSingleByChannel(Hit, Center, PropLocation, ECC_Visibility, Params)
			&& Hit.GetActor() != Prop)
		{
			continue;
		}
		// Props take the full Damage at any distance inside the radius; the falloff applies to
		// enemies alone.
		Prop->ReceiveDamage(State.Damage);
	}
	GameMode->EndImpact();
}

void AKVProjectile::DetonateHostileArea()
{
	AKVGameMode* GameMode = GetKVGameMode();
	if (GameMode == nullptr || !State.HostileArea || bResolved)
	{
		return;
	}
	(void)MarkResolved();
	GameMode->BeginImpact();
	const FVector Center = GetActorLocation();
	DrawDebugSphere(GetWorld(), Center, State.Radius, HostileBlastSegments, HostileLineColor, false,
		HostileBlastSeconds, 0, BlastThickness);
	if (GameMode->Robot != nullptr && IsWithinRangeAndVisible(this, Center, GameMode->Robot, State.Radius))
	{
		// A blast has no direction, so the frontal guard never reduces it.
		GameMode->Robot->ReceiveDamage(State.Damage, State.Element, FVector::ZeroVector);
	}
	const TArray<AKVProp*> Props = GameMode->Props;
	for (AKVProp* Prop : Props)
	{
		// Damage to the mech or to an earlier prop can end the expedition, so this is asked again
		// before each prop.
		if (!GameMode->IsInExpedition())
		{
			break;
		}
		if (IsValid(Prop) && Prop->IsLive() && IsProtectedKind(Prop->State.Kind)
			&& IsWithinRangeAndVisible(this, Center, Prop, State.Radius))
		{
			Prop->ReceiveDamage(State.Damage);
		}
	}
	GameMode->EndImpact();
}
