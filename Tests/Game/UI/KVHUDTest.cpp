// The HUD overlay on a recording canvas, in the real game started in the base: layout by canvas size and text
// scale (every panel inside the canvas), nothing drawn while the menu is open, warm caches on steady frames,
// the model's header and detail split, and the readouts of the base.

#include "Korvanthel/UI/KVHUD.h"

#include "Engine/CameraComponent.h"
#include "Engine/Canvas.h"
#include "Render/RecordingCanvas.h"

#include "Korvanthel/Actors/KVPawn.h"
#include "Korvanthel/Actors/KVEnemy.h"
#include "Korvanthel/Actors/KVProjectile.h"
#include "Korvanthel/Data/KVProfile.h"
#include "Korvanthel/UI/KVController.h"

#include "Game/Support/KVGameModeFixture.h"

#include <cmath>
#include <functional>
#include <string>
#include <vector>

namespace
{
class FKVHUDTest : public FKVGameModeFixture
{
protected:
	void StartInBaseWithMenuClosed()
	{
		StartGameInBase();
		AKVController* Controller = GetController();
		ASSERT_NE(Controller, nullptr);
		Controller->bMenuOpen = false;
		Hud = Cast<AKVHUD>(Controller->GetHUD());
		ASSERT_NE(Hud, nullptr);
	}

	// One HUD draw at Width x Height on the recording canvas, looking from the mech's camera.
	void Draw(int32 Width, int32 Height)
	{
		FRenderView View;
		APlayerController* Controller = GetController();
		Controller->GetPlayerViewPoint(View.Location, View.Rotation);
		View.bValid = true;
		Canvas.BeginFrame(FViewportSize{Width, Height}, View);
		Hud->PostRender(Canvas.GetCanvas());
	}

	// Every text the last draw put on the canvas, one per line.
	std::string DrawnTexts() const
	{
		std::string Texts;
		for (const FDrawElement2D& Element : Canvas.GetDrawList().GetElements())
		{
			if (!Element.Text.IsEmpty())
			{
				Texts += Element.Text.ToUtf8() + "\n";
			}
		}
		return Texts;
	}

	float MeasuredLineHeight(float Scale) const
	{
		const float Measured = static_cast<float>(Canvas.GetCanvas()->TextSize(TEXT("Ag"), Scale).Y) + 3.0f;
		return std::max(Measured, 18.0f * Scale);
	}

	FRecordingCanvas Canvas;
	AKVHUD* Hud = nullptr;
};

struct FLayoutCase
{
	int32 Width;
	int32 Height;
	float TextScale;
	float ExpectedLayoutScale;
};

TEST_F(FKVHUDTest, PanelsFollowTheCanvasAndStayInsideIt)
{
	StartInBaseWithMenuClosed();
	const FLayoutCase Cases[] = {
		{1280, 720, 1.0f, 1.0f},
		{1280, 720, 1.3f, 1.0f},
		{1281, 720, 1.0f, 1281.0f / 1280.0f},
		{800, 600, 1.0f, 0.85f},
		{640, 480, 1.0f, 0.85f},
		{1920, 1080, 1.3f, 1.5f},
		{3000, 1688, 1.0f, 1.5f},
	};
	for (const FLayoutCase& Case : Cases)
	{
		SCOPED_TRACE(testing::Message() << Case.Width << "x" << Case.Height << " at " << Case.TextScale);
		Instance->Preferences.TextScale = Case.TextScale;
		Draw(Case.Width, Case.Height);
		const double W = Case.Width;
		const double Ht = Case.Height;
		EXPECT_EQ(Hud->CanvasSize.X, W);
		EXPECT_EQ(Hud->CanvasSize.Y, Ht);
		const float S = Case.ExpectedLayoutScale * Case.TextScale;
		const double L = MeasuredLineHeight(S);
		const double Hh = L + 12.0;
		const double D = Ht - 2.0 * L - 26.0;
		ASSERT_GE(Hud->PanelRects.Num(), 2);
		// The header first, the status bar last in the base (no hint, no downed panel), each grown by 4.
		const FKVLabelRect& Header = Hud->PanelRects[0];
		EXPECT_NEAR(Header.Min.X, 16.0, 1e-3);
		EXPECT_NEAR(Header.Min.Y, 10.0, 1e-3);
		EXPECT_NEAR(Header.Max.X, W - 16.0, 1e-3);
		EXPECT_NEAR(Header.Max.Y, 14.0 + Hh + 4.0, 1e-3);
		const FKVLabelRect& Status = Hud->PanelRects.Last();
		EXPECT_NEAR(Status.Min.Y, D - 4.0, 1e-3);
		EXPECT_NEAR(Status.Max.Y, Ht - 12.0 + 4.0, 1e-3);
		for (const FKVLabelRect& Panel : Hud->PanelRects)
		{
			EXPECT_GE(Panel.Min.X, 0.0);
			EXPECT_GE(Panel.Min.Y, 0.0);
			EXPECT_LE(Panel.Max.X, W);
			EXPECT_LE(Panel.Max.Y, Ht);
		}
		// World labels stay in the label area, never touching each other.
		for (const FKVLabelRect& Label : Hud->LabelRects)
		{
			EXPECT_GE(Label.Min.X, 24.0 - 1e-6);
			EXPECT_LE(Label.Max.X, W - 24.0 + 1e-6);
			EXPECT_GE(Label.Min.Y, Hh + 28.0 - 1e-6);
			EXPECT_LE(Label.Max.Y, D - 10.0 + 1e-6);
		}
	}
}

TEST_F(FKVHUDTest, DrawsNothingWhileTheMenuIsOpenAndKeepsTheCounters)
{
	StartInBaseWithMenuClosed();
	Draw(1280, 720);
	const int32 Frames = Hud->FrameCount;
	const int32 Panels = Hud->PanelRects.Num();
	ASSERT_EQ(Frames, 1);
	AKVController* Controller = GetController();
	Controller->bMenuOpen = true;
	Draw(1280, 720);
	EXPECT_EQ(Hud->FrameCount, Frames);
	EXPECT_EQ(Hud->PanelRects.Num(), Panels);
	EXPECT_EQ(Canvas.GetDrawList().GetElements().Num(), 0) << "nothing is drawn while the menu is open";
}

TEST_F(FKVHUDTest, SteadyFramesMeasureNothingNew)
{
	StartInBaseWithMenuClosed();
	for (int32 Frame = 0; Frame < 6; ++Frame)
	{
		Draw(1280, 720);
	}
	const int32 Misses = Hud->TextCache.Misses;
	const int32 Hits = Hud->TextCache.Hits;
	Draw(1280, 720);
	EXPECT_EQ(Hud->TextCache.Misses, Misses);
	EXPECT_GT(Hud->TextCache.Hits, Hits);
	EXPECT_LT(Hud->TextCache.Misses, Hud->TextCache.Hits);
}

TEST_F(FKVHUDTest, BaseShowsTheBaseHeaderTerminalsAndReadouts)
{
	StartInBaseWithMenuClosed();
	Draw(1280, 720);
	EXPECT_EQ(Hud->CachedInstruction, FString(TEXT("BASE")));
	EXPECT_EQ(Hud->InstructionHeader, FString(TEXT("BASE")));
	EXPECT_TRUE(Hud->InstructionDetail.IsEmpty());
	EXPECT_EQ(Hud->HeightLine, FString(TEXT("MISMA COTA")));
	EXPECT_FALSE(Hud->bDetailShown);
	EXPECT_EQ(GameMode->GetObjectiveInstruction(), FString(TEXT("BASE")));
	EXPECT_EQ(GameMode->GetObjectiveTargetLocation(), GameMode->Robot->GetActorLocation());
	// The header's text: the base line with the live Interact key.
	bool bHeaderFound = false;
	for (const FDrawElement2D& Element : Canvas.GetDrawList().GetElements())
	{
		if (Element.Text == FString(TEXT("VELDRAN 0.3.14 | [E] terminal | ESC menu | escala provisional")))
		{
			bHeaderFound = true;
		}
	}
	EXPECT_TRUE(bHeaderFound);
	// The four terminal labels (each in the label area, or refused when it does not project).
	EXPECT_LE(Hud->LabelRects.Num(), 4);
	EXPECT_EQ(Hud->DrawnLabelCount, 0) << "only enemy labels count as drawn";
}
TEST_F(FKVHUDTest, ExpeditionPanelsStayInsideSmallCanvases)
{
	StartInBaseWithMenuClosed();
	GameMode->ContractSeed = 73129;
	ASSERT_TRUE(GameMode->StartExpedition(false, -1));
	GetController()->bMenuOpen = false;
	RunFrames(3);
	const int32 Sizes[][2] = {{1280, 720}, {640, 360}, {480, 270}};
	for (const auto& Size : Sizes)
	{
		SCOPED_TRACE(testing::Message() << Size[0] << "x" << Size[1]);
		Instance->Preferences.TextScale = 1.3f;
		Draw(Size[0], Size[1]);
		EXPECT_TRUE(Hud->InstructionHeader.StartsWith(TEXT("1/3 "), ESearchCase::CaseSensitive));
		ASSERT_GE(Hud->PanelRects.Num(), 3);
		const FKVLabelRect& Header = Hud->PanelRects[0];
		for (int32 Index = 0; Index < Hud->PanelRects.Num(); ++Index)
		{
			const FKVLabelRect& Panel = Hud->PanelRects[Index];
			EXPECT_GE(Panel.Min.X, 0.0);
			EXPECT_LE(Panel.Max.X, static_cast<double>(Size[0]));
			EXPECT_LE(Panel.Max.Y, static_cast<double>(Size[1]));
			if (Index > 0)
			{
				EXPECT_GE(Panel.Min.Y, Header.Max.Y - 8.0) << "panel " << Index << " rises above the header";
			}
		}
	}
}

// What the detail panel shows, first matching: a critical threat, then a status that must be read (saving
// blocked, extracting, a resumed or restored expedition), then the objective while its 5 s last; an ordinary
// status waits behind the objective. The downed mech gets its own panel and no threat text.
struct FPanelRow
{
	const char* Name;
	std::function<void(AKVGameMode&, UKVGameInstance&)> Arrange;
	bool bDetailShown;
	const char* Shown;   // a text the frame draws (empty: the objective's detail line)
	const char* Unshown; // a text it must not draw (may be empty; "@detail": the objective's detail line)
};

TEST_F(FKVHUDTest, TheDetailPanelShowsTheMostUrgentThingFirst)
{
	StartInBaseWithMenuClosed();
	GameMode->ContractSeed = 73129;
	ASSERT_TRUE(GameMode->StartExpedition(false, -1));
	GetController()->bMenuOpen = false;
	const double H = GameMode->GetHeightUnit();
	auto Status = [](AKVGameMode& Mode, const TCHAR* Text)
	{
		Mode.StatusText = Text;
		Mode.StatusSeconds = 4.0f;
	};
	auto Bomb = [H](AKVGameMode& Mode)
	{
		FKVShotState Record;
		Record.Id = 9001;
		Record.Hostile = true;
		Record.HostileArea = true;
		Record.FlightRemaining = 1.25f;
		Record.Radius = static_cast<float>(0.6 * H);
		Record.Location = Mode.Robot->GetActorLocation() + FVector(2.0 * H, 0.0, 1.0 * H);
		Record.BlastTarget = Mode.Robot->GetActorLocation() + FVector(3.0 * H, 0.0, 0.0);
		Record.Remaining = static_cast<float>(20.0 * H);
		Mode.SpawnProjectile(Record)->SetActorTickEnabled(false);
	};
	const std::vector<FPanelRow> Rows = {
		{"objective", [](AKVGameMode&, UKVGameInstance&) {}, true, "", ""},
		{"ordinary status waits", [&](AKVGameMode& Mode, UKVGameInstance&) { Status(Mode, TEXT("Perfil guardado")); },
			true, "", "Perfil guardado"},
		{"critical threat", [&](AKVGameMode& Mode, UKVGameInstance&) { Bomb(Mode); }, false,
			"[X] BOMBA: evita el circulo con cruz | 1.2 s | 1 avisos", "@detail"},
		{"threat before a resumed expedition",
			[&](AKVGameMode& Mode, UKVGameInstance&)
			{
				Bomb(Mode);
				Status(Mode, TEXT("EXPEDICI\u00D3N REANUDADA: extracci\u00F3n pendiente de confirmar"));
			},
			false, "[X] BOMBA", "REANUDADA"},
		{"extracting",
			[&](AKVGameMode& Mode, UKVGameInstance&)
			{
				Mode.bExtracting = true;
				Status(Mode, TEXT("Extraccion confirmada"));
			},
			false, "Extraccion confirmada", ""},
		{"resumed expedition",
			[&](AKVGameMode& Mode, UKVGameInstance&)
			{ Status(Mode, TEXT("EXPEDICI\u00D3N REANUDADA: extracci\u00F3n pendiente de confirmar")); },
			false, "EXPEDICI\xC3\x93N REANUDADA: extracci\xC3\xB3n pendiente de confirmar", ""},
		{"saving blocked",
			[&](AKVGameMode& Mode, UKVGameInstance& Instance)
			{
				Instance.bSaveBlocked = true;
				Status(Mode, TEXT("Guardado bloqueado"));
			},
			false, "Guardado bloqueado", ""},
		{"downed",
			[](AKVGameMode& Mode, UKVGameInstance&)
			{
				Mode.Robot->State.Downed = true;
				Mode.Robot->State.DownTime = 2.0f;
			},
			false, "[!] DERRIBADO", "@detail"},
	};
	for (const FPanelRow& Row : Rows)
	{
		SCOPED_TRACE(Row.Name);
		// A fresh objective signature gives the detail its 5 s again; everything a row arranged is undone.
		GameMode->bExtracting = false;
		GameMode->StatusText.Empty();
		GameMode->StatusSeconds = 0.0f;
		Instance->bSaveBlocked = false;
		GameMode->Robot->State.Downed = false;
		for (AKVProjectile* Shot : GameMode->Shots)
		{
			Shot->Destroy();
		}
		GameMode->Shots.Empty();
		Hud->ObjectiveSignature.Empty();
		Draw(1280, 720);
		Row.Arrange(*GameMode, *Instance);
		Draw(1280, 720);
		EXPECT_EQ(Hud->bDetailShown, Row.bDetailShown);
		const std::string Texts = DrawnTexts();
		const std::string Shown = *Row.Shown != 0 ? Row.Shown : Hud->InstructionDetail.ToUtf8();
		ASSERT_FALSE(Shown.empty());
		EXPECT_NE(Texts.find(Shown), std::string::npos) << Texts;
		if (*Row.Unshown != 0)
		{
			const std::string Unshown =
				std::string(Row.Unshown) == "@detail" ? Hud->InstructionDetail.ToUtf8() + " | " : Row.Unshown;
			EXPECT_EQ(Texts.find(Unshown), std::string::npos) << Texts;
		}
	}
}

// Enemy labels in an expedition cleared of its level: five ordinary enemies in front of the camera give three
// labels and two hidden ("+2 secundarios"); an enemy behind a wall or another enemy is neither labelled nor
// counted unless the pulse reveals it; in a dense crowd no two labels touch.
class FKVHudLabelTest : public FKVHUDTest
{
protected:
	void DeployAndClear()
	{
		StartInBaseWithMenuClosed();
		GameMode->ContractSeed = 73129;
		ASSERT_TRUE(GameMode->StartExpedition(false, -1));
		GetController()->bMenuOpen = false;
		GameMode->ClearWorld();
		H = GameMode->GetHeightUnit();
		Base = GameMode->Robot->GetActorLocation();
		Ahead = GameMode->Robot->Camera->GetForwardVector().GetSafeNormal2D();
		Side = FVector(-Ahead.Y, Ahead.X, 0.0);
	}

	AKVEnemy* SpawnAt(double Forward, double Across, int32 Id)
	{
		FKVEnemyState Record;
		Record.Id = Id;
		Record.Kind = 0;
		Record.Location = Base + Ahead * (Forward * H) + Side * (Across * H);
		return GameMode->SpawnEnemy(Record);
	}

	int32 LabelsContaining(const char* Part) const
	{
		int32 Count = 0;
		for (const FDrawElement2D& Element : Canvas.GetDrawList().GetElements())
		{
			Count += Element.Text.ToUtf8().find(Part) != std::string::npos ? 1 : 0;
		}
		return Count;
	}

	static bool Apart(const FKVLabelRect& First, const FKVLabelRect& Second)
	{
		return First.Max.X < Second.Min.X || Second.Max.X < First.Min.X || First.Max.Y < Second.Min.Y
			|| Second.Max.Y < First.Min.Y;
	}

	// No two labels touch (a shared edge counts), and none touches a panel.
	void ExpectNoTouchingLabels() const
	{
		for (int32 A = 0; A < Hud->LabelRects.Num(); ++A)
		{
			for (int32 B = A + 1; B < Hud->LabelRects.Num(); ++B)
			{
				EXPECT_TRUE(Apart(Hud->LabelRects[A], Hud->LabelRects[B])) << "labels " << A << " and " << B;
			}
			for (int32 Panel = 0; Panel < Hud->PanelRects.Num(); ++Panel)
			{
				EXPECT_TRUE(Apart(Hud->LabelRects[A], Hud->PanelRects[Panel])) << "label " << A << ", panel " << Panel;
			}
		}
	}

	double H = 0.0;
	FVector Base;
	FVector Ahead;
	FVector Side;
};

TEST_F(FKVHudLabelTest, OrdinaryEnemiesBeyondTheQuotaAreCountedAsSecondary)
{
	DeployAndClear();
	for (int32 Index = 0; Index < 5; ++Index)
	{
		SpawnAt(4.0 + 0.5 * Index, -3.0 + 1.5 * Index, 100 + Index);
	}
	Draw(1280, 720);
	EXPECT_EQ(Hud->DrawnLabelCount, 3);
	EXPECT_GE(Hud->HiddenLabelCount, 2);
	EXPECT_EQ(LabelsContaining(" PV"), 3);
	const std::string Secondary = "+" + std::to_string(Hud->HiddenLabelCount) + " secundarios";
	EXPECT_EQ(LabelsContaining(Secondary.c_str()), 1);
	ExpectNoTouchingLabels();
}

TEST_F(FKVHudLabelTest, AWallHidesAnEnemyUnlessThePulseRevealsIt)
{
	DeployAndClear();
	AKVEnemy* Hidden = SpawnAt(5.0, 0.0, 100);
	ASSERT_NE(Hidden, nullptr);
	// A tall wall between the camera and the enemy.
	GameMode->SpawnBlock(Base + Ahead * (3.0 * H) + FVector(0.0, 0.0, 1.0 * H), FVector(40.0, 4.0 * H, 6.0 * H),
		FLinearColor::White, Ahead.Rotation(), true);
	Draw(1280, 720);
	EXPECT_EQ(Hud->DrawnLabelCount, 0);
	EXPECT_EQ(LabelsContaining(" PV"), 0);
	EXPECT_EQ(LabelsContaining("+0 secundarios"), 1) << "a hidden enemy is not counted either";

	GameMode->Robot->Stats.RadarEnabled = true;
	GameMode->Robot->State.RadarTime = 3.0f;
	ASSERT_TRUE(GameMode->Robot->IsRevealedByPulse(Hidden));
	Draw(1280, 720);
	EXPECT_EQ(Hud->DrawnLabelCount, 1);
	EXPECT_EQ(LabelsContaining(" [PULSO]"), 1);
}

TEST_F(FKVHudLabelTest, AnEnemyHiddenBehindAnotherEnemyIsOccluded)
{
	// The occlusion trace stops at anything other than the enemy itself, enemies' capsules included: the one
	// behind is neither labelled nor counted, the one in front is labelled.
	DeployAndClear();
	SpawnAt(3.0, 0.0, 100);
	SpawnAt(6.0, 0.0, 101);
	Draw(1280, 720);
	EXPECT_EQ(Hud->DrawnLabelCount, 1);
	EXPECT_EQ(Hud->HiddenLabelCount, 0);
	EXPECT_EQ(LabelsContaining(" PV"), 1);
}

TEST_F(FKVHudLabelTest, ADenseCrowdAtLargeTextKeepsLabelsApart)
{
	DeployAndClear();
	Instance->Preferences.TextScale = 1.3f;
	for (int32 Index = 0; Index < 12; ++Index)
	{
		// An arc ahead, each on its own bearing, so that none occludes another.
		const double Bearing = (-40.0 + 80.0 * Index / 11.0) * 3.14159265358979 / 180.0;
		const double Distance = 4.0 + 0.15 * (Index % 3);
		AKVEnemy* Enemy = SpawnAt(Distance * std::cos(Bearing), Distance * std::sin(Bearing), 100 + Index);
		// Every third winds up: a primary label that is always allowed.
		Enemy->State.Windup = Index % 3 == 0 ? 0.8f : 0.0f;
	}
	Draw(1280, 720);
	EXPECT_GE(Hud->DrawnLabelCount, 2);
	EXPECT_GE(Hud->HiddenLabelCount, 3);
	EXPECT_LE(Hud->DrawnLabelCount + Hud->HiddenLabelCount, 12 + 2) << "enemy labels plus at most two prop labels";
	ExpectNoTouchingLabels();
}

// The presentation model over scripted frames (each draw advances the model by the world's 1/60 s): the
// objective lines refresh every 0.2 s, the detail's 5 s restart only on a new signature, the header and detail
// split by stage, a new run starts the hints over, and the threat summary.
class FKVHudModelFrames : public FKVHUDTest
{
protected:
	void Deploy()
	{
		StartInBaseWithMenuClosed();
		GameMode->ContractSeed = 73129;
		ASSERT_TRUE(GameMode->StartExpedition(false, -1));
		GetController()->bMenuOpen = false;
		ASSERT_NEAR(World->GetDeltaSeconds(), 1.0f / 60.0f, 1e-6f);
		Run = &Instance->Profile->Run;
		Run->Stage = 0;
		Run->Objectives[0].Family = 4; // exploration: its detail changes with Signals only
		Run->Objectives[0].Signals = 0;
	}

	// Draws until the cached instruction changes; the number of draws it took (0 when it did not within Limit).
	int32 DrawsUntilInstructionChanges(int32 Limit)
	{
		const FString Before = Hud->CachedInstruction;
		for (int32 Draws = 1; Draws <= Limit; ++Draws)
		{
			Draw(1280, 720);
			if (Hud->CachedInstruction != Before)
			{
				return Draws;
			}
		}
		return 0;
	}

	FKVRun* Run = nullptr;
};

TEST_F(FKVHudModelFrames, ObjectiveLinesRefreshEveryFifthOfASecond)
{
	Deploy();
	Draw(1280, 720); // refreshes at once: a new run
	EXPECT_TRUE(Hud->CachedInstruction.StartsWith(TEXT("1/3 Exploracion | 0/3 senales")));
	Run->Objectives[0].Signals = 1;
	const int32 Draws = DrawsUntilInstructionChanges(20);
	// 0.2 s at 1/60 s a draw: the twelfth or (with float rounding) the thirteenth draw, never sooner.
	EXPECT_GE(Draws, 12);
	EXPECT_LE(Draws, 13);
	EXPECT_TRUE(Hud->CachedInstruction.StartsWith(TEXT("1/3 Exploracion | 1/3 senales")));
}

TEST_F(FKVHudModelFrames, TheDetailStaysFiveSecondsAfterEachNewSignatureOnly)
{
	Deploy();
	Draw(1280, 720);
	EXPECT_FLOAT_EQ(Hud->DetailTimer, 5.0f);
	for (int32 Frame = 0; Frame < 30; ++Frame)
	{
		Draw(1280, 720);
	}
	EXPECT_NEAR(Hud->DetailTimer, 4.5f, 1e-3f);
	// Not in the signature: the count of shots fired. The timer runs on.
	Run->ShotsFired += 3;
	DrawsUntilInstructionChanges(13);
	EXPECT_LT(Hud->DetailTimer, 4.5f);
	// A new signal is: the detail is shown for 5 s again from that refresh.
	Run->Objectives[0].Signals = 2;
	ASSERT_GT(DrawsUntilInstructionChanges(13), 0);
	EXPECT_FLOAT_EQ(Hud->DetailTimer, 5.0f);
	EXPECT_TRUE(Hud->bDetailShown);
	// Shown until the 5 s are spent, then the panel gives way.
	for (int32 Frame = 0; Frame < 301; ++Frame)
	{
		Draw(1280, 720);
	}
	EXPECT_FLOAT_EQ(Hud->DetailTimer, 0.0f);
	EXPECT_FALSE(Hud->bDetailShown);
}

struct FSplitRow
{
	const char* Name;
	int32 Stage;
	int32 TrialScene;
	const TCHAR* Header;
	const TCHAR* Detail;
};

TEST_F(FKVHudModelFrames, HeaderAndDetailSplitByStage)
{
	Deploy();
	const FSplitRow Rows[] = {
		{"objective", 0, -1, TEXT("1/3 Exploracion | 0/3 senales registradas"), TEXT("busca las pistas de proximidad")},
		{"guardian", 3, -1, TEXT("4/4 GUARDIAN"), TEXT("esquiva los avisos, golpea durante su exposicion")},
		{"trial", 0, 2, TEXT("ENSAYO FIJO 3/3 | SIN RECOMPENSAS"), TEXT("ESC: repetir o volver a base")},
	};
	for (const FSplitRow& Row : Rows)
	{
		SCOPED_TRACE(Row.Name);
		Run->Stage = Row.Stage;
		Run->Lab = Row.TrialScene >= 0;
		Run->TrialScene = Row.TrialScene;
		Hud->ObjectiveRefreshTimer = 0.0f;
		Draw(1280, 720);
		EXPECT_EQ(Hud->InstructionHeader.ToUtf8(), FString(Row.Header).ToUtf8());
		EXPECT_EQ(Hud->InstructionDetail.ToUtf8(), FString(Row.Detail).ToUtf8());
	}
}

TEST_F(FKVHudModelFrames, ANewRunStartsTheHintsOver)
{
	Deploy();
	Draw(1280, 720);
	Hud->HintState.SeenMask = 0x1F;
	Draw(1280, 720);
	EXPECT_EQ(Hud->HintState.SeenMask, 0x1F) << "the same run keeps what it has shown";
	Run->Id = FGuid::NewGuid();
	Draw(1280, 720);
	EXPECT_NE(Hud->HintState.SeenMask, 0x1F);
	EXPECT_EQ(Hud->LastRunId, Run->Id);
}

TEST_F(FKVHudModelFrames, ThreatsSummariseTheNearestWarningAndOverheatStandsAlone)
{
	Deploy();
	// Overheat alone.
	GameMode->Robot->State.Overheated = true;
	Draw(1280, 720);
	EXPECT_NE(DrawnTexts().find("[||] CALOR BLOQUEADO: suelta disparo; disponible al 30%"), std::string::npos)
		<< DrawnTexts();
	EXPECT_FALSE(Hud->bDetailShown);
	// Two area shots: the nearer one names the warning, both are counted; overheat gives way to a real threat.
	const double H = GameMode->GetHeightUnit();
	for (const float Flight : {2.5f, 0.75f})
	{
		FKVShotState Record;
		Record.Id = Flight > 1.0f ? 9001 : 9002;
		Record.Hostile = true;
		Record.HostileArea = true;
		Record.FlightRemaining = Flight;
		Record.Radius = static_cast<float>(0.6 * H);
		Record.Location = GameMode->Robot->GetActorLocation() + FVector(2.0 * H, 0.0, 1.0 * H);
		Record.BlastTarget = GameMode->Robot->GetActorLocation() + FVector(3.0 * H, 0.0, 0.0);
		Record.Remaining = static_cast<float>(20.0 * H);
		GameMode->SpawnProjectile(Record)->SetActorTickEnabled(false);
	}
	Draw(1280, 720);
	EXPECT_NE(DrawnTexts().find("[X] BOMBA: evita el circulo con cruz | 0.8 s | 2 avisos"), std::string::npos)
		<< DrawnTexts();
	EXPECT_EQ(DrawnTexts().find("CALOR BLOQUEADO"), std::string::npos);
}
} // namespace
