#pragma once

// AKVHUD: the canvas HUD drawn during play: header, route map, objective detail or threat panel, hint, status
// bar, downed panel, world labels, crosshair and hit marker. Each frame it first updates its presentation model
// (hint state, objective lines refreshed every 0.2 s, threat summary), then draws from it; nothing is drawn while
// the menu is open. Pixels, origin top left; colours linear. Registered in "/Script/Korvanthel".

#include "Core/Array.h"
#include "Core/Guid.h"
#include "Core/LinearColor.h"
#include "Core/String.h"
#include "Core/Vector.h"
#include "Core/Vector2D.h"
#include "Engine/HUD.h"

#include "Korvanthel/UI/KVHintState.h"
#include "Korvanthel/UI/KVLabelRect.h"
#include "Korvanthel/UI/KVTextMeasureCache.h"

class AKVEnemy;
class AKVGameMode;
class AKVPawn;
class AKVProp;
class UKVGameInstance;

class AKVHUD : public AHUD
{
	DECLARE_CLASS(AKVHUD, AHUD)

public:
	AKVHUD() = default;
	~AKVHUD() override;

	void DrawHUD() override;

	// The canvas size of text in the small font at this frame's scale (0 without a canvas).
	FVector2D MeasureText(const FString& Text) const;
	// Fills the rectangle with the panel colour and records it, grown by 4 on each side, as an obstacle for
	// labels and in PanelRects.
	void DrawPanel(float X, float Y, float Width, float Height);
	// Wraps Text at Width through TextCache and draws row i at (X, Y + i x L), at most MaxRows rows.
	void DrawWrappedRows(const FString& Text, float X, float Y, float Width, const FLinearColor& Color,
		int32 MaxRows = 0x7fffffff);
	// Places and draws a framed label for a world point; false when it does not project or cannot be placed.
	bool DrawWorldLabel(const FString& Text, const FVector& WorldPoint, const FLinearColor& Color);
	// An enemy's label, drawn when allowed and counted; an occluded enemy the pulse does not reveal is neither.
	void DrawEnemyLabel(AKVEnemy* Enemy, bool bAllowed);

	// Label orders: by priority class then distance to the mech, or by distance only (nearer first).
	bool ThreatLabelLess(const AKVEnemy* A, const AKVEnemy* B) const;
	bool NearerLabelLess(const AActor* A, const AActor* B) const;
	void SortThreatLabels(TArray<AKVEnemy*>& InOutEnemies) const;
	void SortLabelsByDistance(TArray<AKVProp*>& InOutProps) const;

	// Presentation model, read by the checks after a draw.
	FVector2D CanvasSize;               // canvas width and height of the last frame
	FKVHintState HintState;             // contextual hint timing
	FKVTextMeasureCache TextCache;      // text sizes and wrapped rows
	FGuid LastRunId;                    // the profile run's Id seen at the last frame
	FString ObjectiveSignature;         // change signature of the current objective
	FString CachedInstruction;          // the last objective instruction
	FString InstructionHeader;          // the instruction's part shown in the header
	FString InstructionDetail;          // the instruction's part shown in the detail panel
	FString HeightLine;                 // the last height readout
	float DetailTimer = 0.0f;           // seconds the objective detail still stays (5 after a signature change)
	float ObjectiveRefreshTimer = 0.0f; // seconds until the objective lines are refreshed
	double DrawMsTotal = 0.0;           // wall-clock milliseconds of every draw, summed
	int32 FrameCount = 0;               // draws that got past the early exits
	int32 HiddenLabelCount = 0;         // world labels refused this frame
	int32 DrawnLabelCount = 0;          // enemy labels drawn this frame
	TArray<FKVLabelRect> PanelRects;    // framed panels of this frame
	TArray<FKVLabelRect> LabelRects;    // world labels of this frame
	bool bDetailShown = false;          // this frame shows the objective detail rather than a threat or status

private:
	// The per-frame model update: new run, objective refresh, threat summary, critical flag, hint topic.
	void UpdateModel(AKVGameMode* GameMode, UKVGameInstance* GameInstance, float DeltaSeconds);
	void DrawHeader(AKVGameMode* GameMode, UKVGameInstance* GameInstance);
	void DrawRouteMap(AKVGameMode* GameMode);
	void DrawDetailPanel(AKVGameMode* GameMode, UKVGameInstance* GameInstance);
	void DrawStatusBar(AKVPawn* Robot, UKVGameInstance* GameInstance);
	void DrawHint(UKVGameInstance* GameInstance);
	void DrawEnemyLabels(AKVGameMode* GameMode, bool bPrimary);
	void DrawObjectiveLabels(AKVGameMode* GameMode, UKVGameInstance* GameInstance);
	void DrawCrosshairAndDowned(AKVPawn* Robot, UKVGameInstance* GameInstance);
	FString KeyLabel(const TCHAR* Action) const;
	// Weakened (the expected melee damage reaches its health), the melee ready and the enemy in reach.
	bool IsFinishable(const AKVEnemy* Enemy) const;
	// The enemy's label priority class this frame (KVUI::TargetLabelPriority).
	int32 LabelPriorityOf(const AKVEnemy* Enemy) const;

	// Per-frame values, rebuilt at every draw.
	float Width = 0.0f;
	float Height = 0.0f;
	float LayoutScale = 1.0f;
	float TextScaleNow = 1.0f;
	float LineHeight = 18.0f;
	float HeaderHeight = 30.0f;
	float MapSize = 128.0f;
	float StatusTop = 0.0f;
	float MapX = 0.0f;
	float MapY = 0.0f;
	float HeightUnit = 350.0f;
	bool bTrainingTrial = false;
	bool bCritical = false;
	int32 ThreatCount = 0;
	float ThreatNearest = 0.0f;
	FString ThreatText;
	FVector ViewLocation;
	TArray<FKVLabelRect> Layout;
	FKVLabelRect LabelArea;
	TArray<AKVEnemy*> Candidates;
	FKVTextMeasurer Measurer;
	AKVGameMode* FrameGameMode = nullptr;
	AKVPawn* FrameRobot = nullptr;
	UKVGameInstance* FrameGameInstance = nullptr;
};

// The object as a HUD of the game, or nullptr for null or another class.
AKVHUD* CastToKVHUD(UObject* Object);
