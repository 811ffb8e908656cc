/*
 * Brings the player into the world: StartPlay logs in a controller, gives it a HUD, then has
 * RestartPlayer spawn a pawn and possess it. A failed step ends the sequence early without undoing
 * the earlier ones.
 */
#include "Engine/GameModeBase.h"

#include "CoreUObject/Reflection.h"
#include "Engine/EngineLog.h"
#include "Engine/HUD.h"
#include "Engine/Pawn.h"
#include "Engine/PlayerController.h"
#include "Engine/World.h"

BEGIN_CLASS(AGameModeBase, "/Script/Engine")
END_CLASS()

AGameModeBase::AGameModeBase()
{
	PlayerControllerClass = APlayerController::StaticClass();
	HUDClass = AHUD::StaticClass();
}

void AGameModeBase::StartPlay()
{
	APlayerController* Player = Login();
	if (Player == nullptr)
	{
		return;
	}
	// The HUD comes before the pawn, so a player without a pawn class still has one.
	Player->ClientSetHUD(HUDClass.Get());
	RestartPlayer(Player);
}

APlayerController* AGameModeBase::Login()
{
	UWorld* World = GetWorld();
	if (World == nullptr)
	{
		return nullptr;
	}
	// Falls back to the base controller when the class was cleared after construction.
	UClass* ControllerClass =
		PlayerControllerClass.Get() != nullptr ? PlayerControllerClass.Get() : APlayerController::StaticClass();
	APlayerController* Player = World->SpawnActorOfClassAs<APlayerController>(ControllerClass, FTransform::Identity);
	if (Player == nullptr)
	{
		UE_LOG(LogEngine, Error, TEXT("Login: could not spawn the player controller '%s'"),
			*ControllerClass->GetName());
	}
	return Player;
}

void AGameModeBase::RestartPlayer(AController* NewPlayer)
{
	// Without a pawn class the controller simply stays without a new pawn.
	if (!IsValid(NewPlayer) || DefaultPawnClass.Get() == nullptr)
	{
		return;
	}
	APawn* NewPawn = SpawnDefaultPawnFor(NewPlayer, FindPlayerStartTransform(NewPlayer));
	// A failed spawn leaves the controller's current possession alone.
	if (NewPawn != nullptr)
	{
		NewPlayer->Possess(NewPawn);
	}
}

APawn* AGameModeBase::SpawnDefaultPawnFor(AController* NewPlayer, const FTransform& SpawnTransform)
{
	UWorld* World = GetWorld();
	if (World == nullptr)
	{
		return nullptr;
	}
	return World->SpawnActorOfClassAs<APawn>(DefaultPawnClass.Get(), SpawnTransform);
}

FTransform AGameModeBase::FindPlayerStartTransform(AController* Player) const
{
	return FTransform::Identity;
}
