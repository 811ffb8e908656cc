/*
 * Registers the game module and looks up seven classes by script path, checking that each derives
 * from the engine class paired with it. A wrong base is recorded and the loop goes on to the next
 * row.
 */
#include "CoreUObject/Class.h"
#include "Engine/GameModeBase.h"
#include "Engine/HUD.h"
#include "Engine/PlayerController.h"
#include "Movement/Character.h"

#include "Korvanthel/KVModule.h"

#include <gtest/gtest.h>

namespace
{
TEST(KVModule, RegistersTheSevenActorClassesOnTheirEngineBases)
{
	KVRegisterModule();
	struct FCase
	{
		const TCHAR* Path;
		UClass* Base;
	};
	const FCase Cases[] = {
		{TEXT("/Script/Korvanthel.KVPawn"), ACharacter::StaticClass()},
		{TEXT("/Script/Korvanthel.KVEnemy"), ACharacter::StaticClass()},
		{TEXT("/Script/Korvanthel.KVProp"), AActor::StaticClass()},
		{TEXT("/Script/Korvanthel.KVProjectile"), AActor::StaticClass()},
		{TEXT("/Script/Korvanthel.KVController"), APlayerController::StaticClass()},
		{TEXT("/Script/Korvanthel.KVHUD"), AHUD::StaticClass()},
		{TEXT("/Script/Korvanthel.KVGameMode"), AGameModeBase::StaticClass()},
	};
	for (const FCase& Case : Cases)
	{
		SCOPED_TRACE(FString(Case.Path).ToUtf8());
		const UClass* Class = UClass::FindByPath(Case.Path);
		// Fatal, unlike the check below, because that one calls through the pointer.
		ASSERT_NE(Class, nullptr);
		EXPECT_TRUE(Class->IsChildOf(Case.Base));
	}
}
} // namespace
