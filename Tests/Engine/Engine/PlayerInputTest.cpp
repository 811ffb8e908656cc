/*
 * Follows key and mouse events from the controller or the router, through the player input's queue
 * and mappings, to the handlers of a recording pawn. Events are only queued when they arrive; the
 * next frame processes them, so tests press keys, run a frame and then read the records. Held keys
 * persist between frames, while mouse deltas last for one. The tests also cover pausing, flushing,
 * rebinding, destroyed targets and the choice between interface and game.
 */
#include "Engine/PlayerInput.h"

#include "Core/Logging.h"
#include "Engine/Engine/InputTestActors.h"
#include "Engine/Engine/WorldTestFixture.h"
#include "Engine/InputComponent.h"
#include "Engine/InputRouter.h"
#include "Engine/PlayerController.h"
#include "Engine/World.h"

#include <gtest/gtest.h>

#include <limits>
#include <string>
#include <vector>

namespace
{
constexpr float Tolerance = 1e-5f;

// Turns a call record into one comma-separated string, so a single comparison checks content,
// order and count, and a failure prints the whole sequence. An empty record gives an empty string.
std::string Joined(const TArray<FString>& Calls)
{
	std::string Out;
	for (const FString& Call : Calls)
	{
		Out += (Out.empty() ? "" : ",") + Call.ToUtf8();
	}
	return Out;
}

// An engine whose game mode gives the player a pawn bound like the game's mech, with the default binding table
// applied and the pawn's bindings set up by one frame.
class FPlayerInputTest : public FEngineFixture
{
protected:
	void SetUp() override
	{
		StartEngine(AInputTestGameMode::StaticClass());
		Controller = Cast<AInputTestController>(World->GetFirstPlayerController());
		ASSERT_NE(Controller, nullptr);
		ASSERT_NE(Controller->PlayerInput, nullptr);
		Pawn = Cast<AInputTestPawn>(Controller->GetPawn());
		ASSERT_NE(Pawn, nullptr);
		// The names the pawn binds have no keys until this runs, and each test then starts from
		// the same table.
		ApplyInputTestBindings(*Controller->PlayerInput, DefaultInputTestBindings);
		RunFrames(1);
		ASSERT_EQ(Pawn->SetupCount, 1);
		// The set-up frame already ran the axis handlers once, so their values are dropped to let
		// tests count from zero.
		ClearRecords();
	}

	// Leaves SetupCount and the controller's FlushCount alone; those keep counting from the start
	// of the test.
	void ClearRecords()
	{
		Pawn->Calls.Reset();
		Pawn->ForwardValues.Reset();
		Pawn->RightValues.Reset();
		Pawn->TurnValues.Reset();
		Pawn->LookValues.Reset();
	}

	// Checks only that the event was accepted into the queue. The handlers do not run until the
	// next RunFrames.
	void Press(const TCHAR* KeyName) { EXPECT_TRUE(Controller->InputKey(FKey(KeyName), IE_Pressed, 1.0f)); }
	void Release(const TCHAR* KeyName) { EXPECT_TRUE(Controller->InputKey(FKey(KeyName), IE_Released, 1.0f)); }
	UPlayerInput& Input() { return *Controller->PlayerInput; }

	AInputTestController* Controller = nullptr;
	AInputTestPawn* Pawn = nullptr;
};

struct FActionCase
{
	const char* Name;
	const TCHAR* KeyName;
	// Calls expected after the press and, below, the further calls after the release. Both stay
	// empty for a key that must trigger nothing.
	std::vector<const TCHAR*> OnPress;
	std::vector<const TCHAR*> OnRelease;
};

const FActionCase ActionCases[] = {
	{"JumpOnSpaceBar", TEXT("SpaceBar"), {TEXT("Jump.Pressed")}, {TEXT("Jump.Released")}},
	{"SprintOnLeftShift", TEXT("LeftShift"), {TEXT("Sprint.Pressed")}, {TEXT("Sprint.Released")}},
	{"AimOnRightMouseButton", TEXT("RightMouseButton"), {TEXT("Aim.Pressed")}, {TEXT("Aim.Released")}},
	{"FireOnLeftMouseButton", TEXT("LeftMouseButton"), {TEXT("Fire.Pressed")}, {TEXT("Fire.Released")}},
	{"MeleeOnF", TEXT("F"), {TEXT("Melee.Pressed")}, {}},
	{"DefenseOnOne", TEXT("One"), {TEXT("Defense.Pressed")}, {}},
	{"NextTargetOnWheelUp", TEXT("MouseScrollUp"), {TEXT("NextTarget.Pressed")}, {}},
	{"NextTargetAlsoOnWheelDown", TEXT("MouseScrollDown"), {TEXT("NextTarget.Pressed")}, {}},
	{"KeyNamesIgnoreCase", TEXT("spacebar"), {TEXT("Jump.Pressed")}, {TEXT("Jump.Released")}},
	{"UnmappedKeyDoesNothing", TEXT("G"), {}, {}},
	{"AxisKeyDispatchesNoAction", TEXT("W"), {}, {}},
};

class FPlayerInputActions : public FPlayerInputTest, public testing::WithParamInterface<FActionCase>
{
};

TEST_P(FPlayerInputActions, DispatchPressedAndReleasedAtTheNextInputStep)
{
	const FActionCase& Case = GetParam();
	// The pawn's record is never cleared in this test, so Expected grows with it: "Jump.Pressed"
	// after the press, then "Jump.Pressed,Jump.Released" after the release.
	TArray<FString> Expected;
	Press(Case.KeyName);
	EXPECT_TRUE(Pawn->Calls.IsEmpty()) << "a queued key waits for the controller's input step";
	RunFrames(1);
	for (const TCHAR* Call : Case.OnPress)
	{
		Expected.Add(FString(Call));
	}
	EXPECT_EQ(Joined(Pawn->Calls), Joined(Expected));
	RunFrames(1);
	EXPECT_EQ(Joined(Pawn->Calls), Joined(Expected)) << "a held key dispatches its press once";
	Release(Case.KeyName);
	RunFrames(1);
	for (const TCHAR* Call : Case.OnRelease)
	{
		Expected.Add(FString(Call));
	}
	EXPECT_EQ(Joined(Pawn->Calls), Joined(Expected));
}

INSTANTIATE_TEST_SUITE_P(Table, FPlayerInputActions, testing::ValuesIn(ActionCases),
	[](const testing::TestParamInfo<FActionCase>& Info) { return std::string(Info.param.Name); });

TEST_F(FPlayerInputTest, AxesReportEveryFrameTheSumOfHeldKeysTimesScale)
{
	struct FStep
	{
		const char* What;
		std::vector<const TCHAR*> Presses;
		std::vector<const TCHAR*> Releases;
		float Forward;
		float Right;
	};
	// Held keys carry over from step to step, so the order of the rows matters. Step four adds S
	// to the W still held: 1 - 1 = 0. Step five then releases W and leaves -1.
	const FStep Steps[] = {
		{"nothing held", {}, {}, 0.0f, 0.0f},
		{"W", {TEXT("W")}, {}, 1.0f, 0.0f},
		{"W still held", {}, {}, 1.0f, 0.0f},
		{"W and S cancel", {TEXT("S")}, {}, 0.0f, 0.0f},
		{"S alone", {}, {TEXT("W")}, -1.0f, 0.0f},
		{"S and A", {TEXT("A")}, {TEXT("S")}, 0.0f, -1.0f},
		{"D replaces A", {TEXT("D")}, {TEXT("A")}, 0.0f, 1.0f},
		{"all released", {}, {TEXT("D")}, 0.0f, 0.0f},
	};
	for (const FStep& Step : Steps)
	{
		SCOPED_TRACE(Step.What);
		for (const TCHAR* Key : Step.Presses)
		{
			Press(Key);
		}
		// A key held since an earlier step stops counting in the very frame its release arrives:
		// when S is released in the "S and A" step, Forward must read 0 at once.
		for (const TCHAR* Key : Step.Releases)
		{
			Release(Key);
		}
		// Cleared right before the frame, so exactly one value per axis may be present afterwards.
		ClearRecords();
		RunFrames(1);
		ASSERT_EQ(Pawn->ForwardValues.Num(), 1) << "axis bindings run once every processed frame";
		ASSERT_EQ(Pawn->RightValues.Num(), 1);
		EXPECT_NEAR(Pawn->ForwardValues[0], Step.Forward, Tolerance);
		EXPECT_NEAR(Pawn->RightValues[0], Step.Right, Tolerance);
		EXPECT_NEAR(Input().GetAxisValue(FName(TEXT("Forward"))), Step.Forward, Tolerance);
	}
}

TEST_F(FPlayerInputTest, AKeyPressedAndReleasedWithinOneFrameCountsForThatFrame)
{
	Press(TEXT("SpaceBar"));
	Release(TEXT("SpaceBar"));
	Press(TEXT("W"));
	Release(TEXT("W"));
	RunFrames(1);
	EXPECT_EQ(Joined(Pawn->Calls), "Jump.Pressed,Jump.Released");
	ASSERT_EQ(Pawn->ForwardValues.Num(), 1);
	// Sampling only the final key state would give 0 here and lose short taps at low frame rates.
	EXPECT_NEAR(Pawn->ForwardValues[0], 1.0f, Tolerance) << "a tap moves for the frame it arrived in";
	EXPECT_FALSE(Input().IsPressed(EKeys::W));
	RunFrames(1);
	EXPECT_NEAR(Pawn->ForwardValues.Last(), 0.0f, Tolerance);
}

TEST_F(FPlayerInputTest, RebuildingTheMappingsMovesActionsAndAxesToTheirNewKeys)
{
	// Works on a copy, as the default table is shared by the other tests.
	TArray<FInputTestBinding> Rebound = DefaultInputTestBindings;
	for (FInputTestBinding& Binding : Rebound)
	{
		if (FString(Binding.Name) == TEXT("Melee"))
		{
			Binding.KeyName = TEXT("V");
		}
		// W and S both carry the name Forward; the positive scale picks the W row and leaves S as
		// it was.
		if (FString(Binding.Name) == TEXT("Forward") && Binding.Scale > 0.0f)
		{
			Binding.KeyName = TEXT("Up");
		}
	}
	ApplyInputTestBindings(Input(), Rebound);

	const TArray<FKey> MeleeKeys = Input().GetKeysForAction(FName(TEXT("Melee")));
	ASSERT_EQ(MeleeKeys.Num(), 1);
	EXPECT_EQ(MeleeKeys[0], EKeys::V);
	bool bForwardOnUp = false;
	for (const FInputAxisKeyMapping& Mapping : Input().GetKeysForAxis(FName(TEXT("Forward"))))
	{
		// The S mapping is still in this list, so the loop checks that W is gone and looks for Up
		// among the rest.
		EXPECT_NE(Mapping.Key, EKeys::W);
		bForwardOnUp = bForwardOnUp || (Mapping.Key == EKeys::Up && Mapping.Scale == 1.0f);
	}
	EXPECT_TRUE(bForwardOnUp);
	// One action may have several keys, and both wheel directions must survive the rebuild.
	EXPECT_EQ(Input().GetKeysForAction(FName(TEXT("NextTarget"))).Num(), 2);

	Press(TEXT("F"));
	Press(TEXT("W"));
	RunFrames(1);
	EXPECT_TRUE(Pawn->Calls.IsEmpty()) << "the old key no longer triggers";
	EXPECT_NEAR(Pawn->ForwardValues.Last(), 0.0f, Tolerance);
	// The old keys are released before the new ones are tried, so nothing but V and Up can account
	// for the results below.
	Release(TEXT("F"));
	Release(TEXT("W"));
	Press(TEXT("V"));
	Press(TEXT("Up"));
	RunFrames(1);
	EXPECT_EQ(Joined(Pawn->Calls), "Melee.Pressed");
	EXPECT_NEAR(Pawn->ForwardValues.Last(), 1.0f, Tolerance);
}

TEST_F(FPlayerInputTest, RemovedMappingsStopDispatchingAndRestoringDefaultsLeavesNone)
{
	// No rebuild is asked for here, so the removal alone has to stop the dispatch.
	Input().RemoveActionMapping(FInputActionKeyMapping(FName(TEXT("Jump")), EKeys::SpaceBar));
	Press(TEXT("SpaceBar"));
	RunFrames(1);
	EXPECT_TRUE(Pawn->Calls.IsEmpty());
	// Passing true restores the defaults, which are empty here, so the mappings from the fixture's
	// table go too.
	Input().ForceRebuildingKeyMaps(true);
	EXPECT_TRUE(Input().GetActionMappings().IsEmpty());
	EXPECT_TRUE(Input().GetAxisMappings().IsEmpty());
	Press(TEXT("Escape"));
	RunFrames(1);
	EXPECT_TRUE(Pawn->Calls.IsEmpty());
}

TEST_F(FPlayerInputTest, OnlyBindingsMarkedForPauseRunWhileTheGameIsPaused)
{
	// The pause handler toggles the pause the way the game's menu does, so Escape must work in both states.
	Pawn->OnPauseHook = [this](AInputTestPawn&) { World->SetPaused(!World->IsPaused()); };
	Press(TEXT("Escape"));
	RunFrames(1);
	ASSERT_TRUE(World->IsPaused());
	ClearRecords();

	// Escape has to be released first, because a key still held would not dispatch a second press.
	Release(TEXT("Escape"));
	Press(TEXT("SpaceBar"));
	Press(TEXT("F"));
	Press(TEXT("W"));
	RunFrames(1);
	EXPECT_TRUE(Pawn->Calls.IsEmpty()) << "actions without the paused flag are skipped while paused";
	EXPECT_TRUE(Pawn->ForwardValues.IsEmpty()) << "axis bindings do not run while paused";
	EXPECT_TRUE(Input().IsPressed(EKeys::W)) << "key states still follow the keys";

	Press(TEXT("Escape"));
	RunFrames(1);
	// SpaceBar and F went down during the pause, and their presses must not be replayed in the
	// frame that resumes the game.
	EXPECT_EQ(Joined(Pawn->Calls), "Pause.Pressed");
	EXPECT_FALSE(World->IsPaused());
	RunFrames(1);
	ASSERT_FALSE(Pawn->ForwardValues.IsEmpty());
	EXPECT_NEAR(Pawn->ForwardValues.Last(), 1.0f, Tolerance) << "a key held through the pause counts again";
}

TEST_F(FPlayerInputTest, FlushReleasesHeldKeysZeroesAxesAndDropsQueuedEvents)
{
	Press(TEXT("W"));
	Press(TEXT("LeftShift"));
	RunFrames(1);
	ASSERT_NEAR(Pawn->ForwardValues.Last(), 1.0f, Tolerance);
	ClearRecords();

	Press(TEXT("SpaceBar")); // queued before the flush: dropped with it
	// Flushes with W and LeftShift held and a SpaceBar press still queued, so held state, axis
	// values and the queue are all covered by one call.
	Controller->FlushPressedKeys();
	EXPECT_EQ(Controller->FlushCount, 1);
	EXPECT_FALSE(Input().IsPressed(EKeys::W));
	EXPECT_NEAR(Input().GetAxisValue(FName(TEXT("Forward"))), 0.0f, Tolerance);
	EXPECT_EQ(Input().GetNumQueuedEvents(), 0);
	RunFrames(1);
	EXPECT_NEAR(Pawn->ForwardValues.Last(), 0.0f, Tolerance);
	EXPECT_TRUE(Pawn->Calls.IsEmpty()) << "a flush dispatches no releases and no dropped press";

	// The flush already marked both keys as up, so these releases find nothing to end. If they
	// dispatched, the pawn would get a Sprint release out of nowhere.
	Release(TEXT("LeftShift"));
	Release(TEXT("W"));
	RunFrames(1);
	EXPECT_TRUE(Pawn->Calls.IsEmpty()) << "the release of a flushed key is ignored";
	Press(TEXT("LeftShift"));
	RunFrames(1);
	EXPECT_EQ(Joined(Pawn->Calls), "Sprint.Pressed") << "a fresh press after the flush works";
}

TEST_F(FPlayerInputTest, AFlushFromAHandlerDropsTheRestOfThatFramesEvents)
{
	// The flush happens while the frame's events are being dispatched, so the player input must
	// cope with its queue and key states changing under it.
	Pawn->OnPauseHook = [this](AInputTestPawn&) { Controller->FlushPressedKeys(); };
	Press(TEXT("W"));
	RunFrames(1);
	ClearRecords();
	Press(TEXT("Escape"));
	Press(TEXT("SpaceBar"));
	RunFrames(1);
	// SpaceBar was queued behind Escape in the same frame and is lost with the flush.
	EXPECT_EQ(Joined(Pawn->Calls), "Pause.Pressed");
	ASSERT_EQ(Pawn->ForwardValues.Num(), 1);
	EXPECT_NEAR(Pawn->ForwardValues[0], 0.0f, Tolerance) << "held axes read zero in the frame of the flush";
	Press(TEXT("SpaceBar"));
	RunFrames(1);
	EXPECT_EQ(Joined(Pawn->Calls), "Pause.Pressed,Jump.Pressed") << "events queued after the flush are kept";
}

TEST_F(FPlayerInputTest, MouseLookDeltasTurnTheViewByTheDocumentedFactorsAndSigns)
{
	// The change is measured from here, so the test does not depend on the rotation the controller
	// starts with.
	const FRotator Before = Controller->GetControlRotation();
	constexpr float PixelsRight = 10.0f;
	constexpr float PixelsUp = 4.0f;
	const float UnitsPerPixel = FPlatformInputEvent::MouseAxisUnitsPerPixel;
	// Two motion events in one frame add up.
	EXPECT_TRUE(Controller->InputAxis(EKeys::MouseX, 6.0f * UnitsPerPixel));
	// 6 + 4 = 10 pixels, which at 0.07 units per pixel makes 0.7 units for the frame. Keeping only
	// the last event would give 0.28.
	EXPECT_TRUE(Controller->InputAxis(EKeys::MouseX, (PixelsRight - 6.0f) * UnitsPerPixel));
	EXPECT_TRUE(Controller->InputAxis(EKeys::MouseY, PixelsUp * UnitsPerPixel));
	RunFrames(1);
	ASSERT_FALSE(Pawn->TurnValues.IsEmpty());
	EXPECT_NEAR(Pawn->TurnValues.Last(), PixelsRight * UnitsPerPixel, Tolerance);
	EXPECT_NEAR(Pawn->LookValues.Last(), -PixelsUp * UnitsPerPixel, Tolerance) << "Look is MouseY x -1";
	const FRotator After = Controller->GetControlRotation();
	// Yaw grows to the right, pitch grows upward: 0.07 units per pixel, 2.5 degrees per unit.
	EXPECT_NEAR(After.Yaw - Before.Yaw, PixelsRight * 0.175, 1e-4);
	// Look received 4 x 0.07 x -1 = -0.28, yet the pitch must rise by 0.7 degrees. The
	// controller's pitch input therefore reverses the sign again: -0.28 x -2.5 = 0.7.
	EXPECT_NEAR(After.Pitch - Before.Pitch, PixelsUp * 0.175, 1e-4) << "moving the mouse up looks up";
	RunFrames(1);
	EXPECT_NEAR(Pawn->TurnValues.Last(), 0.0f, Tolerance) << "mouse deltas last one frame";
}

TEST_F(FPlayerInputTest, RefusesEventsAndMappingsThatCannotBeKeys)
{
	FLog::SetStdoutEnabled(false);
	EXPECT_FALSE(Controller->InputKey(EKeys::Invalid, IE_Pressed));
	EXPECT_FALSE(Controller->InputKey(FKey(TEXT("NotAKey")), IE_Pressed));
	EXPECT_FALSE(Controller->InputKey(EKeys::MouseX, IE_Pressed)) << "axes are not pressed";
	// Axis movement has its own entry point, InputAxis, so it is refused as a key event even for a
	// valid key.
	EXPECT_FALSE(Controller->InputKey(EKeys::W, IE_Axis));
	EXPECT_FALSE(Controller->InputKey(EKeys::W, IE_Pressed, std::numeric_limits<float>::quiet_NaN()));
	EXPECT_FALSE(Controller->InputAxis(EKeys::W, 1.0f)) << "a button is not an axis";
	EXPECT_FALSE(Controller->InputAxis(EKeys::MouseX, std::numeric_limits<float>::infinity()));
	// Refusing means more than returning false: nothing may remain queued for the next frame.
	EXPECT_EQ(Input().GetNumQueuedEvents(), 0);

	// The three additions below (an unknown key, no name, an exact duplicate) must each leave this
	// count unchanged.
	const int32 ActionCount = Input().GetActionMappings().Num();
	Input().AddActionMapping(FInputActionKeyMapping(FName(TEXT("Jump")), FKey(TEXT("NotAKey"))));
	Input().AddActionMapping(FInputActionKeyMapping(NAME_None, EKeys::J));
	Input().AddActionMapping(FInputActionKeyMapping(FName(TEXT("Jump")), EKeys::SpaceBar)); // already there
	EXPECT_EQ(Input().GetActionMappings().Num(), ActionCount);
	FLog::SetStdoutEnabled(true);
}

TEST_F(FPlayerInputTest, ABindingWhoseObjectIsGoneDoesNothing)
{
	// A component on another actor bound to the pawn: destroying the pawn must silence it, not crash.
	AActor* Other = World->SpawnActor<AActor>();
	// Owned by the other actor, so the component and its bindings outlive the pawn they point to.
	UInputComponent* Foreign = NewObject<UInputComponent>(Other);
	Foreign->RegisterComponent();
	Foreign->BindAction(FName(TEXT("Jump")), IE_Pressed, Pawn, &AInputTestPawn::OnJumpPressed);
	Foreign->BindAxis(FName(TEXT("Forward")), Pawn, &AInputTestPawn::MoveForward);
	// Confirms the binding works beforehand, so the later false can only be due to the pawn's
	// destruction.
	ASSERT_TRUE(Foreign->GetActionBindings()[0].IsBound());

	Pawn->Destroy();
	EXPECT_FALSE(Foreign->GetActionBindings()[0].IsBound());
	EXPECT_FALSE(Foreign->GetAxisBindings()[0].Execute(1.0f));
	// Straight through the player input, before any collection reclaims the pawn's memory.
	ASSERT_TRUE(Input().InputKey(EKeys::SpaceBar, IE_Pressed));
	ASSERT_TRUE(Input().InputKey(EKeys::W, IE_Pressed));
	// Passes the component directly instead of running a frame, so it is processed at once and the
	// dead pawn's bindings are really tried.
	Input().ProcessInputStack({Foreign}, 0.0f, false);
	EXPECT_TRUE(Pawn->Calls.IsEmpty());
	EXPECT_TRUE(Pawn->ForwardValues.IsEmpty());
	// The value comes from the mapping, W with scale 1, and does not need a live handler.
	EXPECT_NEAR(Foreign->GetAxisValue(FName(TEXT("Forward"))), 1.0f, Tolerance) << "the axis itself still reads";
}

TEST_F(FPlayerInputTest, ANewlyControlledPawnGetsItsOwnBindings)
{
	Pawn->Destroy();
	Press(TEXT("F"));
	// The frame also uses up the queued F press. Left in the queue, it would show up as a Melee
	// call on the second pawn.
	RunFrames(1); // no pawn: the press reaches no binding
	AInputTestPawn* Second = World->SpawnActor<AInputTestPawn>();
	Controller->Possess(Second);
	Press(TEXT("One"));
	RunFrames(1);
	EXPECT_EQ(Second->SetupCount, 1);
	EXPECT_EQ(Joined(Second->Calls), "Defense.Pressed");
	RunFrames(2);
	EXPECT_EQ(Second->SetupCount, 1) << "set up once per possession";
}

// Handles T and pointer moves the way a focused key selector would, and declines the rest.
class FRecordingInterface final : public IInterfaceInputHandler
{
public:
	// Every event offered is noted, taken or not: keys by name, anything else as "Other".
	TArray<FString> Seen;

	bool HandleInputEvent(const FPlatformInputEvent& Event, const TSharedPtr<SWidget>& FocusWidget) override
	{
		Seen.Add(Event.Kind == EPlatformInputKind::Key ? Event.Key.ToString() : FString(TEXT("Other")));
		// True means the event is consumed and must not go on to the player input.
		return Event.Key == EKeys::T || Event.Kind == EPlatformInputKind::PointerMove;
	}
};

FPlatformInputEvent KeyEvent(const FKey& Key, EInputEvent Event)
{
	FPlatformInputEvent Out;
	Out.Kind = EPlatformInputKind::Key;
	Out.Key = Key;
	Out.Event = Event;
	return Out;
}

FPlatformInputEvent KindEvent(EPlatformInputKind Kind)
{
	FPlatformInputEvent Out;
	Out.Kind = Kind;
	return Out;
}

TEST_F(FPlayerInputTest, GameAndUiModeOffersEventsToTheInterfaceAndPassesOnWhatItDeclines)
{
	// Declared before the router that keeps a pointer to it, so it is destroyed after the router.
	FRecordingInterface Interface;
	FInputRouter Router;
	Router.SetInterfaceHandler(&Interface);

	Router.Route(*Engine, KeyEvent(EKeys::T, IE_Pressed));
	EXPECT_TRUE(Interface.Seen.IsEmpty()) << "game-only mode gives widgets nothing";
	EXPECT_EQ(Input().GetNumQueuedEvents(), 1);
	// Empties the queue and marks T as held, so the count below covers only the events routed in
	// the new mode.
	RunFrames(1);

	Controller->SetInputMode(FInputModeGameAndUI());
	Router.Route(*Engine, KeyEvent(EKeys::T, IE_Released));
	Router.Route(*Engine, KindEvent(EPlatformInputKind::PointerMove));
	Router.Route(*Engine, KeyEvent(EKeys::Escape, IE_Pressed));
	EXPECT_EQ(Joined(Interface.Seen), "T,Other,Escape");
	EXPECT_EQ(Input().GetNumQueuedEvents(), 1) << "only the declined Escape reaches the player input";
	RunFrames(1);
	EXPECT_EQ(Joined(Pawn->Calls), "Pause.Pressed");
	EXPECT_TRUE(Input().IsPressed(EKeys::T)) << "the release the widget took never reached the player";

	Controller->SetInputMode(FInputModeGameOnly());
	// The same release again, now in game-only mode: it bypasses the interface and finally lets go
	// of T.
	Router.Route(*Engine, KeyEvent(EKeys::T, IE_Released));
	RunFrames(1);
	EXPECT_FALSE(Input().IsPressed(EKeys::T));
}

TEST_F(FPlayerInputTest, WindowFocusChangesFlushWhenTheControllerAsksAndQuitEndsTheLoop)
{
	FInputRouter Router;
	Press(TEXT("W"));
	RunFrames(1);
	Router.Route(*Engine, KindEvent(EPlatformInputKind::FocusLost));
	EXPECT_EQ(Controller->FlushCount, 1);
	EXPECT_FALSE(Input().IsPressed(EKeys::W));

	// From here on the controller declines the flush, so the focus event must leave both the count
	// and the held key alone. W has to be pressed again first because the earlier flush released
	// it.
	Controller->bFlushOnFocusChange = false;
	Press(TEXT("W"));
	RunFrames(1);
	Router.Route(*Engine, KindEvent(EPlatformInputKind::FocusGained));
	EXPECT_EQ(Controller->FlushCount, 1);
	EXPECT_TRUE(Input().IsPressed(EKeys::W));

	// Checked beforehand to show that the focus events did not ask for an exit and that only the
	// Quit event does.
	EXPECT_FALSE(Engine->IsExitRequested());
	Router.Route(*Engine, KindEvent(EPlatformInputKind::Quit));
	EXPECT_TRUE(Engine->IsExitRequested());
}
} // namespace
