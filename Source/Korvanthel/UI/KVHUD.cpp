/*
 * Supplies the measuring, panel and label drawing that the HUD's frame passes build on, and the
 * orderings that decide which label is tried first. Text sizes flow from MeasureText through
 * Measurer into TextCache, which serves both row wrapping and label sizes. Panels and labels share
 * Layout, so whatever is drawn earlier in a frame takes its space from later labels. The helpers
 * read per-frame values such as TextScaleNow, LineHeight and FrameRobot, so DrawHUD has to set
 * those first.
 */
#include "Korvanthel/UI/KVHUD.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "Core/Name.h"
#include "Core/PlatformTime.h"
#include "CoreUObject/Reflection.h"
#include "Engine/Canvas.h"
#include "Engine/CapsuleComponent.h"
#include "Engine/CollisionQueryParams.h"
#include "Engine/HitResult.h"
#include "Engine/PlayerController.h"
#include "Engine/World.h"

#include "Korvanthel/Actors/KVEnemy.h"
#include "Korvanthel/Actors/KVPawn.h"
#include "Korvanthel/Actors/KVProjectile.h"
#include "Korvanthel/Actors/KVProp.h"
#include "Korvanthel/Data/KVCatalogue.h"
#include "Korvanthel/Data/KVProfile.h"
#include "Korvanthel/Persistence/KVGameInstance.h"
#include "Korvanthel/UI/KVController.h"
#include "Korvanthel/UI/KVHudTexts.h"
#include "Korvanthel/UI/KVLabelPlacement.h"
#include "Korvanthel/World/KVGameMode.h"
#include "Korvanthel/World/KVSpatial.h"

BEGIN_CLASS(AKVHUD, "/Script/Korvanthel")
END_CLASS()

namespace
{
const FLinearColor LabelBoxColor(0.01f, 0.03f, 0.04f, 0.90f);
const FLinearColor PanelColor(0.01f, 0.03f, 0.04f, 0.88f);

// Splits at CR and LF in any combination, dropping empty lines.
TArray<FString> SplitLines(const FString& Text)
{
	TArray<FString> Lines;
	FString Line;
	for (int32 Index = 0; Index < Text.Len(); ++Index)
	{
		const TCHAR Character = Text[Index];
		if (Character == TEXT('\r') || Character == TEXT('\n'))
		{
			// This test also makes CR LF a single break: in "A\r\nB" the LF finds Line already
			// empty and adds nothing.
			if (!Line.IsEmpty())
			{
				Lines.Add(Line);
				Line.Empty();
			}
			continue;
		}
		Line.AppendChar(Character);
	}
	// The last line has no break after it, so it is added here.
	if (!Line.IsEmpty())
	{
		Lines.Add(Line);
	}
	return Lines;
}

FKVLabelRect MakeRect(double MinX, double MinY, double MaxX, double MaxY)
{
	FKVLabelRect Rect;
	Rect.Min = FVector2D(MinX, MinY);
	Rect.Max = FVector2D(MaxX, MaxY);
	Rect.bValid = true;
	return Rect;
}
} // namespace

AKVHUD* CastToKVHUD(UObject* Object)
{
	return Cast<AKVHUD>(Object);
}

AKVHUD::~AKVHUD()
{
	TextCache.Empty();
}

// Reads the game instance stored for the frame, so the label is empty until DrawHUD has set one.
FString AKVHUD::KeyLabel(const TCHAR* Action) const
{
	return FrameGameInstance != nullptr ? FrameGameInstance->GetKeyLabel(FName(Action)) : FString();
}

FVector2D AKVHUD::MeasureText(const FString& Text) const
{
	return Canvas != nullptr ? Canvas->TextSize(Text, TextScaleNow) : FVector2D(0.0, 0.0);
}

void AKVHUD::DrawPanel(float X, float Y, float PanelWidth, float PanelHeight)
{
	DrawRect(PanelColor, X, Y, PanelWidth, PanelHeight);
	// A panel at (20, 14) of 100 by 40 is recorded as (16, 10) to (124, 58), which keeps labels 4
	// pixels clear of its edge.
	const FKVLabelRect Grown = MakeRect(X - 4.0, Y - 4.0, X + PanelWidth + 4.0, Y + PanelHeight + 4.0);
	Layout.Add(Grown);
	PanelRects.Add(Grown);
}

void AKVHUD::DrawWrappedRows(const FString& Text, float X, float Y, float WrapWidth, const FLinearColor& Color,
	int32 MaxRows)
{
	// Callers that size a panel from WrapRows must pass the same width here, or the rows will not
	// match the frame. Rows past MaxRows are dropped without a mark.
	const TArray<FString> Rows = TextCache.WrapRows(Text, WrapWidth, Measurer);
	for (int32 Row = 0; Row < Rows.Num() && Row < MaxRows; ++Row)
	{
		DrawText(Rows[Row], Color, X, Y + Row * LineHeight, nullptr, TextScaleNow);
	}
}

bool AKVHUD::DrawWorldLabel(const FString& Text, const FVector& WorldPoint, const FLinearColor& Color)
{
	APlayerController* Owner = GetOwningPlayerController();
	FVector2D Screen;
	if (Owner == nullptr || !Owner->ProjectWorldLocationToScreen(WorldPoint, Screen))
	{
		return false;
	}
	const TArray<FString> Lines = SplitLines(Text);
	double Widest = 0.0;
	for (const FString& Line : Lines)
	{
		Widest = std::max(Widest, TextCache.Measure(Line, Measurer).X);
	}
	// Leaves 8 pixels on each side and 5 above and below. Two lines of height 18 with a widest
	// line of 100 need a box of 116 by 46.
	const FVector2D Size(Widest + 16.0, Lines.Num() * LineHeight + 10.0);
	FVector2D Position(Screen.X - Widest / 2.0, Screen.Y);
	// Position goes in as the wish, centred on the projected point, and everything below uses it
	// as the placement left it.
	if (!PlaceLabelWithoutOverlap(Position, Size, LabelArea, Layout))
	{
		return false;
	}
	// Relies on a successful placement having appended the label's rectangle to Layout, so nothing
	// may be added to Layout between the two calls.
	LabelRects.Add(Layout.Last());
	const float CentreX = static_cast<float>(Position.X + Size.X / 2.0);
	const float CentreY = static_cast<float>(Position.Y + Size.Y / 2.0);
	// The leader line is drawn before the box, which then covers its inner end.
	DrawLine(static_cast<float>(Screen.X), static_cast<float>(Screen.Y), CentreX, CentreY, Color, 1.0f);
	DrawRect(LabelBoxColor, static_cast<float>(Position.X), static_cast<float>(Position.Y), static_cast<float>(Size.X),
		static_cast<float>(Size.Y));
	for (int32 Line = 0; Line < Lines.Num(); ++Line)
	{
		DrawText(Lines[Line], Color, static_cast<float>(Position.X + 8.0),
			static_cast<float>(Position.Y + 5.0 + Line * LineHeight), nullptr, TextScaleNow);
	}
	return true;
}

// False without a mech, and the reach test runs only once the cooldown and damage tests have
// passed.
bool AKVHUD::IsFinishable(const AKVEnemy* Enemy) const
{
	return FrameRobot != nullptr && FrameRobot->State.MeleeWait <= 0.0f
		&& FrameRobot->MeleeDamageAgainst(Enemy) >= Enemy->State.Health && FrameRobot->CanMeleeTarget(Enemy);
}

// Lower values sort first, and DrawEnemyLabels splits its two passes at 3.
int32 AKVHUD::LabelPriorityOf(const AKVEnemy* Enemy) const
{
	const bool bLocked = FrameRobot != nullptr && FrameRobot->Locked == Enemy;
	return KVUI::TargetLabelPriority(bLocked, Enemy->State.Windup > 0.0f, Enemy->State.Kind == EKVEnemyKind::Guardian,
		IsFinishable(Enemy));
}

bool AKVHUD::ThreatLabelLess(const AKVEnemy* A, const AKVEnemy* B) const
{
	const int32 PriorityA = LabelPriorityOf(A);
	const int32 PriorityB = LabelPriorityOf(B);
	if (PriorityA != PriorityB)
	{
		return PriorityA < PriorityB;
	}
	return NearerLabelLess(A, B);
}

// Measures in three dimensions, unlike the horizontal range that admits enemies to the list. Equal
// distances compare as not less both ways, as std::sort requires, and their order is then
// unspecified.
bool AKVHUD::NearerLabelLess(const AActor* A, const AActor* B) const
{
	const FVector Origin = FrameRobot != nullptr ? FrameRobot->GetActorLocation() : FVector();
	return FVector::Dist(A->GetActorLocation(), Origin) < FVector::Dist(B->GetActorLocation(), Origin);
}

void AKVHUD::SortThreatLabels(TArray<AKVEnemy*>& InOutEnemies) const
{
	// Priorities are worked out anew in each comparison, so enemy and mech state must not change
	// while the sort runs.
	std::sort(InOutEnemies.GetData(), InOutEnemies.GetData() + InOutEnemies.Num(),
		[this](const AKVEnemy* A, const AKVEnemy* B) { return ThreatLabelLess(A, B); });
}

void AKVHUD::SortLabelsByDistance(TArray<AKVProp*>& InOutProps) const
{
	std::sort(InOutProps.GetData(), InOutProps.GetData() + InOutProps.Num(),
		[this](const AKVProp* A, const AKVProp* B) { return NearerLabelLess(A, B); });
}
