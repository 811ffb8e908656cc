// The HUD overlay, drawn in a fixed order each frame: header, route map, detail panel, status bar, hint, the
// downed panel's place, world labels (terminals, enemies, objective, props) and the crosshair.

#include "Korvanthel/UI/KVHUD.h"

#include <algorithm>
#include <cmath>

#include "Core/PlatformTime.h"
#include "Engine/Canvas.h"
#include "Engine/CapsuleComponent.h"
#include "Engine/CollisionQueryParams.h"
#include "Engine/HitResult.h"
#include "Engine/PlayerController.h"
#include "Engine/World.h"

#include "Korvanthel/Actors/KVEnemy.h"
#include "Korvanthel/Actors/KVPawn.h"
#include "Korvanthel/Actors/KVProp.h"
#include "Korvanthel/Data/KVCatalogue.h"
#include "Korvanthel/Data/KVProfile.h"
#include "Korvanthel/Persistence/KVGameInstance.h"
#include "Korvanthel/UI/KVController.h"
#include "Korvanthel/UI/KVHudTexts.h"
#include "Korvanthel/World/KVGameMode.h"
#include "Korvanthel/World/KVSpatial.h"

namespace
{
const FLinearColor LabelAccent(0.25f, 0.85f, 0.84f, 1.0f);
const FLinearColor PanelText(0.80f, 0.89f, 0.89f, 1.0f);
const FLinearColor Dim(0.47f, 0.65f, 0.67f, 1.0f);
const FLinearColor Warning(1.0f, 0.65f, 0.24f, 1.0f);
const FLinearColor Downed(0.20f, 0.02f, 0.01f, 0.95f);

constexpr float ReferenceWidthPixels = 1280.0f;
// Label ranges are in multiples of HeightUnit: at 350 this one is 2800 world units.
constexpr float LabelRangeUnits = 8.0f;
constexpr int32 SecondaryLabelQuota = 3;
constexpr int32 PropLabelQuota = 2;
constexpr float SignalLabelRangeUnits = 5.0f;
constexpr int32 LastRouteLineSector = 9;
constexpr int32 ExtractionStage = 4;
constexpr float DownedSeconds = 30.0f;

bool IsLiveActor(const AActor* Actor)
{
	return IsValid(Actor) && Actor->GetWorld() != nullptr;
}

// Ignores Z, so a difference in floor height does not add to the distance.
double HorizontalDistance(const FVector& A, const FVector& B)
{
	const double DX = A.X - B.X;
	const double DY = A.Y - B.Y;
	return std::sqrt(DX * DX + DY * DY);
}

// The negated test sends a zero, negative or NaN maximum to 0, so there is no division by it. A
// value above the maximum gives 1, which keeps bars inside their track.
float Ratio01(float Value, float Maximum)
{
	if (!(Maximum > 0.0f) || !std::isfinite(Value))
	{
		return 0.0f;
	}
	return std::clamp(Value / Maximum, 0.0f, 1.0f);
}

// "LISTA"/"LISTO", "RECARGA" or the active word, with the seconds the rule shows.
FString AbilityState(float ActiveSeconds, float WaitSeconds, const TCHAR* Active, const TCHAR* Ready, float& OutSeconds)
{
	// An active ability hides its cooldown: 2.5 s active with 8 s of wait shows the active word
	// and 2.5. When neither runs, the ready word comes with the wait value.
	if (ActiveSeconds > 0.0f)
	{
		OutSeconds = ActiveSeconds;
		return Active;
	}
	OutSeconds = WaitSeconds;
	return WaitSeconds > 0.0f ? FString(TEXT("RECARGA")) : FString(Ready);
}
} // namespace

void AKVHUD::DrawHUD()
{
	// 1. The engine's own draw, then the early exits.
	AHUD::DrawHUD();
	UWorld* World = GetWorld();
	AKVGameMode* GameMode = World != nullptr ? Cast<AKVGameMode>(World->GetAuthGameMode()) : nullptr;
	// These exits come before the timing and the list resets, so a skipped frame is not counted
	// and leaves the previous frame's model in place.
	if (GameMode == nullptr || GameMode->Robot == nullptr || Canvas == nullptr)
	{
		return;
	}
	if (const AKVController* Controller = Cast<AKVController>(GetOwningPlayerController()))
	{
		if (Controller->bMenuOpen)
		{
			return;
		}
	}

	// 2. Frame values.
	const double StartSeconds = FPlatformTime::Seconds();
	// The helpers read these pointers instead of taking parameters, so they are set before the
	// model update and any drawing.
	FrameGameMode = GameMode;
	FrameRobot = GameMode->Robot;
	FrameGameInstance = GameMode->GI;
	UKVGameInstance* GameInstance = FrameGameInstance;
	Width = static_cast<float>(Canvas->SizeX);
	Height = static_cast<float>(Canvas->SizeY);
	// A canvas 1920 wide gives 1.5, and one 1024 wide gives 0.8, which is raised to 0.85. The
	// player's text scale multiplies the result afterwards and is not clamped here.
	LayoutScale = std::clamp(Width / ReferenceWidthPixels, 0.85f, 1.5f);
	TextScaleNow = LayoutScale * (GameInstance != nullptr ? GameInstance->Preferences.TextScale : 1.0f);
	CanvasSize = FVector2D(Width, Height);
	// The cache has to know the scale before anything is measured through it, because MeasureText
	// uses the same TextScaleNow.
	TextCache.SetTextScale(TextScaleNow);
	Measurer = [this](const FString& Text) { return MeasureText(Text); };
	// The measured height plus 3 has a floor of 18 at the current scale. Panel heights and row
	// positions derive from this value, so it is computed before them.
	LineHeight = std::max(static_cast<float>(MeasureText(TEXT("Ag")).Y) + 3.0f, 18.0f * TextScaleNow);
	HeaderHeight = LineHeight + 12.0f;
	MapSize = Width > ReferenceWidthPixels ? 170.0f : 128.0f;
	// Room for two text lines and the bars. With a height of 1080 and a line height of 27 the bar
	// starts at 1000, and its panel is 1080 - 1000 - 12 = 68 high.
	StatusTop = Height - 2.0f * LineHeight - 26.0f;
	// With the 8 pixel frame that DrawRouteMap adds, the map panel ends at Width - 20, level with
	// the header's right edge.
	MapX = Width - MapSize - 28.0f;
	MapY = HeaderHeight + 40.0f;
	HeightUnit = FrameRobot->Stats.HeightUnit;
	// A paused world passes zero elapsed time to the model update.
	const float DeltaSeconds = World->IsPaused() ? 0.0f : World->GetDeltaSeconds();
	const UKVProfile* Profile = GameInstance != nullptr ? GameInstance->Profile.Get() : nullptr;
	const FKVRun* Run = Profile != nullptr ? &Profile->Run : nullptr;
	bTrainingTrial = !GameMode->bInBase && Run != nullptr && Run->Lab && Run->TrialScene >= 0;

	// 3. This frame's lists.
	PanelRects.Reset();
	LabelRects.Reset();
	// Layout starts empty each frame and fills in drawing order, so the order of the steps below
	// is also the priority for screen space.
	Layout.Reset();
	HiddenLabelCount = 0;
	DrawnLabelCount = 0;
	// Labels are confined to the band between the header and the status bar, 24 pixels in from the
	// sides.
	LabelArea.Min = FVector2D(24.0, HeaderHeight + 28.0);
	LabelArea.Max = FVector2D(Width - 24.0, StatusTop - 10.0);
	LabelArea.bValid = true;

	// 4. The presentation model.
	UpdateModel(GameMode, GameInstance, DeltaSeconds);

	// 5-10. Panels.
	DrawHeader(GameMode, GameInstance);
	DrawRouteMap(GameMode);
	DrawDetailPanel(GameMode, GameInstance);
	DrawStatusBar(FrameRobot, GameInstance);
	DrawHint(GameInstance);
	if (FrameRobot->State.Downed)
	{
		// Claims the space in Layout before any label is placed. DrawCrosshairAndDowned paints
		// over the same rectangle at the end, so the two sets of coordinates must stay equal.
		DrawPanel(20.0f, 0.42f * Height, Width - 40.0f, 3.0f * LineHeight + 12.0f);
	}

	// 11. The crosshair keeps labels away.
	Layout.Add(FKVLabelRect{FVector2D(Width / 2.0 - 20.0, Height / 2.0 - 20.0),
		FVector2D(Width / 2.0 + 20.0, Height / 2.0 + 20.0), true});

	// 12. Base terminals.
	if (GameMode->bInBase)
	{
		const TArray<FString>& Pages = GetTerminalPages();
		for (int32 Terminal = 0; Terminal < Pages.Num(); ++Terminal)
		{
			// Spaces the terminals 3 height units apart, centred on X = 0 when there are four. At
			// 350 units they stand at X = -1575, -525, 525 and 1575, with Y = 700 and Z = 350.
			const FVector Point((Terminal - 1.5) * 3.0 * HeightUnit, 2.0 * HeightUnit, HeightUnit);
			DrawWorldLabel(Pages[Terminal], Point, LabelAccent);
		}
	}

	// 13-16. Enemy labels, the objective marker and prop labels, then the secondary enemy labels.
	Candidates.Reset();
	const FVector RobotLocation = FrameRobot->GetActorLocation();
	for (AKVEnemy* Enemy : GameMode->Enemies)
	{
		if (IsLiveActor(Enemy) && !Enemy->State.Dead && !Enemy->IsHidden()
			&& HorizontalDistance(Enemy->GetActorLocation(), RobotLocation) < LabelRangeUnits * HeightUnit)
		{
			Candidates.Add(Enemy);
		}
	}
	// Sorted once for both enemy passes, so the more urgent and nearer enemies are tried while
	// there is still room.
	SortThreatLabels(Candidates);
	if (APlayerController* Owner = GetOwningPlayerController())
	{
		FRotator ViewRotation;
		// ViewLocation is the start of the visibility traces in DrawEnemyLabel, so it is fetched
		// before the first enemy pass.
		Owner->GetPlayerViewPoint(ViewLocation, ViewRotation);
	}
	// Urgent enemies claim space first, then the objective and its props, and the remaining
	// enemies take what is left.
	DrawEnemyLabels(GameMode, true);
	// A non-null Run implies a game instance and a profile, which DrawObjectiveLabels dereferences
	// without testing.
	const bool bRouteLabels = !GameMode->bInBase && !bTrainingTrial && Run != nullptr && Run->Chunks.Num() > 0;
	if (bRouteLabels)
	{
		DrawObjectiveLabels(GameMode, GameInstance);
	}
	DrawEnemyLabels(GameMode, false);
	if (bRouteLabels)
	{
		// Drawn after all label passes, because only then is HiddenLabelCount complete. It
		// includes refused prop labels as well as enemies.
		DrawText(FString::Printf(TEXT("+%d secundarios"), HiddenLabelCount), Dim, MapX, MapY + MapSize + LineHeight,
			nullptr, 0.65f * TextScaleNow);
	}

	// 17. Crosshair, hit marker and downed panel.
	DrawCrosshairAndDowned(FrameRobot, GameInstance);

	// 18. Timing.
	DrawMsTotal += (FPlatformTime::Seconds() - StartSeconds) * 1000.0;
	++FrameCount;
}

void AKVHUD::DrawHeader(AKVGameMode* GameMode, UKVGameInstance* GameInstance)
{
	DrawPanel(20.0f, 14.0f, Width - 40.0f, HeaderHeight);
	const FString Header = GameMode->bInBase
		? TEXT("VELDRAN 0.3.14 | [") + KeyLabel(TEXT("Interact")) + TEXT("] terminal | ESC menu | escala provisional")
		: InstructionHeader;
	DrawText(Header, LabelAccent, 30.0f, 18.0f, nullptr, TextScaleNow);
}

void AKVHUD::DrawRouteMap(AKVGameMode* GameMode)
{
	const UKVProfile* Profile = FrameGameInstance != nullptr ? FrameGameInstance->Profile.Get() : nullptr;
	// Returns before DrawPanel, so an absent map reserves no space. The empty-route test also
	// guards the read of Chunks[0] below.
	if (GameMode->bInBase || bTrainingTrial || Profile == nullptr || Profile->Run.Chunks.Num() == 0)
	{
		return;
	}
	const TArray<FKVChunk>& Chunks = Profile->Run.Chunks;
	DrawPanel(MapX - 8.0f, MapY - 8.0f, MapSize + 16.0f, 2.0f * LineHeight + MapSize + 10.0f);
	double MinX = Chunks[0].Center.X;
	double MaxX = MinX;
	double MinY = Chunks[0].Center.Y;
	double MaxY = MinY;
	for (const FKVChunk& Chunk : Chunks)
	{
		MinX = std::min(MinX, Chunk.Center.X);
		MaxX = std::max(MaxX, Chunk.Center.X);
		MinY = std::min(MinY, Chunk.Center.Y);
		MaxY = std::max(MaxY, Chunk.Center.Y);
	}
	// The larger extent serves both axes, which keeps the route's proportions. The margin of 8
	// height units per side also keeps the span above zero for a single sector: at 350 units the
	// span is 5600, and the sector lands at 2800 / 5600, the middle of the map.
	const double Span = std::max(MaxX - MinX, MaxY - MinY) + 16.0 * HeightUnit;
	// World X runs right and world Y runs down. Points are not clamped, so one far outside the
	// route's bounds would fall outside the map.
	const auto ToMap = [&](const FVector& Point)
	{
		return FVector2D(MapX + (Point.X - MinX + 8.0 * HeightUnit) / Span * MapSize,
			MapY + (Point.Y - MinY + 8.0 * HeightUnit) / Span * MapSize);
	};
	for (int32 Sector = 0; Sector < Chunks.Num(); ++Sector)
	{
		const FVector2D Here = ToMap(Chunks[Sector].Center);
		// Sector 0 has no predecessor to link to, and sectors after LastRouteLineSector get their
		// square but no line.
		if (Sector >= 1 && Sector <= LastRouteLineSector)
		{
			const FVector2D Previous = ToMap(Chunks[Sector - 1].Center);
			DrawLine(static_cast<float>(Previous.X), static_cast<float>(Previous.Y), static_cast<float>(Here.X),
				static_cast<float>(Here.Y), Dim, 2.0f);
		}
		DrawRect(Dim, static_cast<float>(Here.X - 3.0), static_cast<float>(Here.Y - 3.0), 6.0f, 6.0f);
	}
	// The 12 pixel target goes under the 6 pixel mech mark, so the mech stays visible when it
	// stands on its destination.
	const FVector2D Target = ToMap(GameMode->GetObjectiveTargetLocation());
	DrawRect(Warning, static_cast<float>(Target.X - 6.0), static_cast<float>(Target.Y - 6.0), 12.0f, 12.0f);
	const FVector2D Mech = ToMap(FrameRobot->GetActorLocation());
	DrawRect(LabelAccent, static_cast<float>(Mech.X - 3.0), static_cast<float>(Mech.Y - 3.0), 6.0f, 6.0f);
	DrawText(TEXT("[] DESTINO / + TU"), PanelText, MapX, MapY + MapSize, nullptr, 0.65f * TextScaleNow);
}

void AKVHUD::DrawDetailPanel(AKVGameMode* GameMode, UKVGameInstance* GameInstance)
{
	const UKVProfile* Profile = GameInstance != nullptr ? GameInstance->Profile.Get() : nullptr;
	const FKVRun* Run = Profile != nullptr ? &Profile->Run : nullptr;
	const bool bStatusLive = GameMode->StatusSeconds > 0.0f && !GameMode->StatusText.IsEmpty();
	// A live status normally waits until the objective detail has timed out. It displaces the
	// detail at once when saving is blocked, during extraction, or when its text contains one of
	// these two words, so rewording those messages changes which text wins.
	const bool bStatusWins = bStatusLive
		&& ((GameInstance != nullptr && GameInstance->bSaveBlocked) || GameMode->bExtracting
			|| (Run != nullptr && Run->Stage >= ExtractionStage)
			|| GameMode->StatusText.Contains(TEXT("REANUD"), ESearchCase::IgnoreCase)
			|| GameMode->StatusText.Contains(TEXT("restaurada"), ESearchCase::IgnoreCase));

	FString Text;
	FLinearColor Color = Warning;
	if (GameMode->bInBase || DetailTimer <= 0.0f || bCritical || bStatusWins)
	{
		bDetailShown = false;
		// A critical threat comes before the status text. With the mech downed the threat text is
		// skipped, and a live status can still show.
		if (bCritical && !FrameRobot->State.Downed)
		{
			Text = ThreatText;
			if (ThreatCount > 0)
			{
				Text += FString::Printf(TEXT(" | %.1f s | %d avisos"),
					static_cast<double>(std::max(ThreatNearest, 0.0f)), ThreatCount);
			}
		}
		else if (bStatusLive)
		{
			Text = GameMode->StatusText;
		}
	}
	else
	{
		bDetailShown = true;
		Color = PanelText;
		// The height readout is part of the detail in either case, and the separator appears only
		// when there is an instruction before it.
		Text = InstructionDetail.IsEmpty() ? HeightLine : InstructionDetail + TEXT(" | ") + HeightLine;
		if (bTrainingTrial && Run != nullptr)
		{
			Text += FString::Printf(TEXT(" | %.1f s | disparos %d | bloqueos %d | remates %d | dano %.1f"),
				static_cast<double>(Run->Elapsed), Run->ShotsFired, Run->HeatLocks, Run->MeleeKills,
				static_cast<double>(Run->DamageTaken));
			// Names the lent piece only when the preview index is inside the catalogue.
			if (GetPieceDesigns().IsValidIndex(Run->PreviewDesign))
			{
				Text += TEXT(" | PRESTAMO: ") + GetPieceDesigns()[Run->PreviewDesign].Name;
			}
		}
	}
	// Nothing to show: no panel (a bare frame would only hide the world).
	if (Text.IsEmpty())
	{
		return;
	}
	// The panel runs from 20 to Width - MapSize - 72, which leaves 36 pixels before the map's
	// frame.
	const float PanelWidth = Width - MapSize - 92.0f;
	const float Top = HeaderHeight + 34.0f;
	// On a short canvas the rows are capped so the panel never reaches the status bar.
	const int32 MaxRows = std::max(1, static_cast<int32>((StatusTop - 12.0f - Top - 12.0f) / LineHeight));
	// Counted with the same width that DrawWrappedRows receives, so the frame fits its rows: 3
	// rows of 18 give 66 pixels. At least one row is kept even when the canvas leaves no room.
	const int32 Rows = std::min(TextCache.WrapRows(Text, PanelWidth - 20.0f, Measurer).Num(), MaxRows);
	DrawPanel(20.0f, Top, PanelWidth, Rows * LineHeight + 12.0f);
	DrawWrappedRows(Text, 30.0f, HeaderHeight + 38.0f, PanelWidth - 20.0f, Color, Rows);
}

void AKVHUD::DrawStatusBar(AKVPawn* Robot, UKVGameInstance* GameInstance)
{
	(void)GameInstance;
	DrawPanel(20.0f, StatusTop, Width - 40.0f, Height - StatusTop - 12.0f);
	const FKVPlayerState& State = Robot->State;
	const float MaxHealth = Robot->Stats.Stats[EKVMechStat::Health];
	const float HeatCapacity = Robot->Stats.Stats[EKVMechStat::HeatCapacity];
	// The bars use the clamped ratios while the text prints raw health, so health above the
	// maximum shows in the number but not in the bar.
	const float HealthRatio = Ratio01(State.Health, MaxHealth);
	const float HeatRatio = Ratio01(State.Heat, HeatCapacity);
	DrawText(FString::Printf(TEXT("SALUD %.0f/%.0f | CALOR %.0f%% %s | reactivacion %d"),
				 static_cast<double>(State.Health), static_cast<double>(MaxHealth),
				 static_cast<double>(HeatRatio * 100.0f), State.Overheated ? TEXT("[||] BLOQUEADO") : TEXT(""),
				 State.Reactivations),
		PanelText, 30.0f, StatusTop + 3.0f, nullptr, TextScaleNow);
	const float BarY = StatusTop + LineHeight + 1.0f;
	// On a canvas 1280 wide the health bar covers 30 to 350 and the heat bar starts at 384.
	const float BarWidth = Width / 4.0f;
	DrawRect(Dim, 30.0f, BarY, BarWidth, 4.0f);
	DrawRect(LabelAccent, 30.0f, BarY, HealthRatio * BarWidth, 4.0f);
	DrawRect(Dim, 0.3f * Width, BarY, BarWidth, 4.0f);
	DrawRect(State.Overheated ? Warning : LabelAccent, 0.3f * Width, BarY, HeatRatio * BarWidth, 4.0f);

	float GuardSeconds = 0.0f;
	float PulseSeconds = 0.0f;
	// AbilityState also writes the seconds, so both calls must finish before the line below
	// formats them.
	const FString Guard = AbilityState(State.GuardTime, State.GuardWait, TEXT("ACTIVA"), TEXT("LISTA"), GuardSeconds);
	const FString Pulse = AbilityState(State.RadarTime, State.RadarWait, TEXT("ACTIVO"), TEXT("LISTO"), PulseSeconds);
	DrawText(FString::Printf(TEXT("[%s] GUARDIA %s %.1f s | [%s] PULSO %s %.1f s | dash %.1f s"),
				 *KeyLabel(TEXT("Defense")), *Guard, static_cast<double>(GuardSeconds), *KeyLabel(TEXT("Utility")),
				 *Pulse, static_cast<double>(PulseSeconds), static_cast<double>(State.DashWait)),
		LabelAccent, 30.0f, StatusTop + LineHeight + 9.0f, nullptr, TextScaleNow);
}

void AKVHUD::DrawHint(UKVGameInstance* GameInstance)
{
	// A critical threat suppresses the hint for the frame, leaving attention and screen space to
	// the warning.
	if (bCritical || HintState.ActiveTopic < 0 || HintState.Remaining <= 0.0f)
	{
		return;
	}
	const FString Text = GetHintTopicTitle(HintState.ActiveTopic) + TEXT(": ")
		+ GetHintTopicText(HintState.ActiveTopic, GameInstance) + TEXT(" | ESC > AYUDA: consultar / descartar");
	const float HintWidth = Width - MapSize - 92.0f;
	// On a short canvas the rows are capped so the panel never rises above the header.
	const float Room = StatusTop - 12.0f - (HeaderHeight + 14.0f + 8.0f) - 12.0f;
	const int32 MaxRows = std::max(1, static_cast<int32>(Room / LineHeight));
	const int32 Rows = std::min(TextCache.WrapRows(Text, HintWidth - 20.0f, Measurer).Num(), MaxRows);
	const float PanelHeight = Rows * LineHeight + 12.0f;
	// Anchored by its bottom edge, 12 pixels above the status bar, so extra rows make it grow
	// upwards.
	DrawPanel(20.0f, StatusTop - PanelHeight - 12.0f, HintWidth, PanelHeight);
	DrawWrappedRows(Text, 30.0f, StatusTop - PanelHeight - 8.0f, HintWidth - 20.0f, LabelAccent, Rows);
}

void AKVHUD::DrawEnemyLabels(AKVGameMode* GameMode, bool bPrimary)
{
	(void)GameMode;
	int32 Secondary = 0;
	for (AKVEnemy* Enemy : Candidates)
	{
		const int32 Priority = LabelPriorityOf(Enemy);
		if (bPrimary && Priority < 3)
		{
			DrawEnemyLabel(Enemy, true);
		}
		else if (!bPrimary && Priority >= 3)
		{
			// The quota counts enemies offered, not labels drawn: the fourth secondary enemy is
			// refused even if an earlier one was occluded or found no place.
			DrawEnemyLabel(Enemy, Secondary < SecondaryLabelQuota);
			++Secondary;
		}
	}
}

void AKVHUD::DrawEnemyLabel(AKVEnemy* Enemy, bool bAllowed)
{
	UWorld* World = GetWorld();
	// An enemy revealed by the pulse skips the visibility trace and is labelled through walls.
	const bool bRevealed = FrameRobot->IsRevealedByPulse(Enemy);
	if (!bRevealed && World != nullptr)
	{
		FHitResult Hit;
		FCollisionQueryParams Params;
		Params.AddIgnoredActor(FrameRobot);
		// Hitting the enemy itself, or nothing, counts as visible. The mech is ignored because it
		// can stand between the camera and the target.
		if (World->LineTraceSingleByChannel(Hit, ViewLocation, Enemy->GetActorLocation(), ECC_Visibility, Params)
			&& Hit.GetActor() != Enemy)
		{
			return;
		}
	}
	// Tested after the trace, so a quota refusal adds only visible or revealed enemies to the
	// hidden count, which would otherwise give away enemies behind cover.
	if (!bAllowed)
	{
		++HiddenLabelCount;
		return;
	}
	const bool bWeakened = FrameRobot->MeleeDamageAgainst(Enemy) >= Enemy->State.Health;
	const bool bFinishable = IsFinishable(Enemy);
	FString Text =
		GetEnemyName(Enemy->State.Kind) + FString::Printf(TEXT(" %.0f PV"), static_cast<double>(Enemy->State.Health));
	// Finishable implies weakened, so it is tested first. The weaker tag means the damage would
	// suffice, but the melee is still waiting or the target is out of reach.
	if (bFinishable)
	{
		Text += TEXT(" [REMATE ") + KeyLabel(TEXT("Melee")) + TEXT("]");
	}
	else if (bWeakened)
	{
		Text += TEXT(" [DEBILITADO]");
	}
	if (FrameRobot->Locked == Enemy)
	{
		Text += TEXT(" [FIJADO]");
	}
	if (bRevealed)
	{
		Text += TEXT(" [PULSO]");
	}
	// The line break makes DrawWorldLabel measure and frame a second row for the guardian's core
	// state.
	if (Enemy->State.Kind == EKVEnemyKind::Guardian)
	{
		Text += Enemy->State.Exposure > 0.0f ? TEXT("\n[O] NUCLEO EXPUESTO: pecho")
											 : TEXT("\n[-] NUCLEO CERRADO: cuerpo vulnerable");
	}
	const UCapsuleComponent* Capsule = Enemy->GetCapsuleComponent();
	// Lifts the anchor from the capsule's centre to 25 units above its top, or 25 above the
	// actor's location when there is no capsule.
	const double Raise = (Capsule != nullptr ? Capsule->GetScaledCapsuleHalfHeight() : 0.0) + 25.0;
	const FVector Point = Enemy->GetActorLocation() + FVector(0.0, 0.0, Raise);
	if (DrawWorldLabel(Text, Point, bFinishable ? LabelAccent : PanelText))
	{
		++DrawnLabelCount;
	}
	else
	{
		++HiddenLabelCount;
	}
}

void AKVHUD::DrawObjectiveLabels(AKVGameMode* GameMode, UKVGameInstance* GameInstance)
{
	const FKVRun& Run = GameInstance->Profile->Run;
	const FVector Target = GameMode->GetObjectiveTargetLocation() + FVector(0.0, 0.0, HeightUnit);
	// The marker is placed before the prop labels, so it has first claim on the space around the
	// target.
	DrawWorldLabel(Run.Stage >= ExtractionStage ? FString(TEXT("[] SALIDA")) : FString(TEXT("[] OBJETIVO ACTIVO")),
		Target, LabelAccent);

	TArray<AKVProp*> Labelled;
	for (AKVProp* Prop : GameMode->Props)
	{
		// Only unused, active props of the current stage qualify; loot and cover are left
		// unlabelled.
		if (IsLiveActor(Prop) && Prop->State.Active && !Prop->State.Used && Prop->State.Objective == Run.Stage
			&& Prop->State.Kind != EKVPropKind::Loot && Prop->State.Kind != EKVPropKind::Cover)
		{
			Labelled.Add(Prop);
		}
	}
	SortLabelsByDistance(Labelled);
	// Scans all props instead of Labelled, because an unused coupler of this stage keeps the core
	// marked as protected even while it is inactive.
	bool bCouplerStands = false;
	for (AKVProp* Prop : GameMode->Props)
	{
		if (IsLiveActor(Prop) && Prop->State.Objective == Run.Stage && Prop->State.Kind == EKVPropKind::Coupler
			&& !Prop->State.Used)
		{
			bCouplerStands = true;
		}
	}
	const FVector RobotLocation = FrameRobot->GetActorLocation();
	int32 Drawn = 0;
	for (AKVProp* Prop : Labelled)
	{
		const double Distance = HorizontalDistance(Prop->GetActorLocation(), RobotLocation);
		// Distant signals are dropped before the quota test, so they neither use a place nor count
		// as hidden. The limit is 1750 world units when HeightUnit is 350.
		if (Prop->State.Kind == EKVPropKind::Signal && Distance > SignalLabelRangeUnits * HeightUnit)
		{
			continue;
		}
		// Only labels actually placed use up this quota, so when the nearest prop finds no room
		// the next one still gets its chance.
		if (Drawn >= PropLabelQuota)
		{
			++HiddenLabelCount;
			continue;
		}
		// Distance is shown in height units: 700 world units at 350 read as 2.0 H.
		FString Text =
			Prop->GetKindName() + FString::Printf(TEXT(" %.1f H"), Distance / static_cast<double>(HeightUnit));
		// The key and verb appear only when the prop accepts interaction and the mech can reach it
		// on its own floor, so the label does not advertise a key press from too far away.
		if (Prop->CanInteract() && IsReachableSameFloor(FrameRobot, Prop->GetActorLocation(), HeightUnit, 1.4f, Prop))
		{
			Text += TEXT(" [") + KeyLabel(TEXT("Interact")) + TEXT("] ") + Prop->GetVerb();
		}
		if (Prop->State.Kind == EKVPropKind::Core)
		{
			Text += bCouplerStands ? TEXT("\n[-] PROTEGIDO: destruye acopladores")
								   : TEXT("\n[O] EXPUESTO: dispara al nucleo");
		}
		if (DrawWorldLabel(Text, Prop->GetActorLocation() + FVector(0.0, 0.0, 0.5 * HeightUnit), PanelText))
		{
			++Drawn;
		}
		else
		{
			++HiddenLabelCount;
		}
	}
}

void AKVHUD::DrawCrosshairAndDowned(AKVPawn* Robot, UKVGameInstance* GameInstance)
{
	(void)GameInstance;
	const float CX = Width / 2.0f;
	const float CY = Height / 2.0f;
	// Four strokes from 3 to 9 pixels off centre leave the aim point itself uncovered.
	DrawLine(CX - 9.0f, CY, CX - 3.0f, CY, LabelAccent, 0.0f);
	DrawLine(CX + 3.0f, CY, CX + 9.0f, CY, LabelAccent, 0.0f);
	DrawLine(CX, CY - 9.0f, CX, CY - 3.0f, LabelAccent, 0.0f);
	DrawLine(CX, CY + 3.0f, CX, CY + 9.0f, LabelAccent, 0.0f);
	if (Robot->HitMarkerSeconds > 0.0f)
	{
		// The sign pairs give the four diagonals, each running from 7 to 13 pixels out on both
		// axes, outside the crosshair strokes.
		for (const float SX : {-1.0f, 1.0f})
		{
			for (const float SY : {-1.0f, 1.0f})
			{
				DrawLine(CX + SX * 7.0f, CY + SY * 7.0f, CX + SX * 13.0f, CY + SY * 13.0f, PanelText, 2.0f);
			}
		}
	}
	if (Robot->State.Downed)
	{
		const float Top = 0.42f * Height;
		DrawRect(Downed, 20.0f, Top, Width - 40.0f, 3.0f * LineHeight + 12.0f);
		// Counts down from DownedSeconds and stops at 0: 12 s after falling it shows 18.
		const FString Text = FString::Printf(TEXT("[!] DERRIBADO | %.0f s | [%s] reactivar (5 s) | %.1f/5 s"),
			static_cast<double>(std::max(DownedSeconds - Robot->State.DownTime, 0.0f)), *KeyLabel(TEXT("Revive")),
			static_cast<double>(Robot->State.ReviveProgress));
		DrawWrappedRows(Text, 30.0f, Top + 6.0f, Width - 60.0f, Warning);
	}
}
