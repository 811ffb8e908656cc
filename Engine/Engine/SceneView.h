#pragma once

// FSceneView: the frame's view as the screen sees it: where the view is, its axes and how world points land on
// the viewport. The projection is the player controller's: horizontal field of view (clamped to 1..179 degrees)
// across the viewport width, square pixels, a near plane 10 cm in front of the view; points at or behind the near
// plane do not project. Screen pixels: origin top left, Y down. The renderer draws the world with the same
// projection, so a projected point lies on the pixel that shows it.

#include "Core/CoreTypes.h"
#include "Core/Vector.h"
#include "Core/Vector2D.h"
#include "Engine/Renderer.h"

struct FSceneView
{
	static constexpr double NearClipPlaneCm = 10.0;
	static constexpr double MinFieldOfViewDeg = 1.0;
	static constexpr double MaxFieldOfViewDeg = 179.0;

	FSceneView() = default;
	FSceneView(const FRenderView& View, const FViewportSize& Size);

	// A view to look through and a viewport with an area.
	bool IsValid() const { return bValid; }
	// OutScreen gets the pixel position of World; false (OutScreen untouched) behind the near plane, for a point
	// that is not finite, or when the view is not valid.
	[[nodiscard]] bool ProjectWorldToScreen(const FVector& World, FVector2D& OutScreen) const;

	FVector Location = FVector::ZeroVector; // view point, cm
	FVector Forward = FVector(1.0, 0.0, 0.0);
	FVector Right = FVector(0.0, 1.0, 0.0);
	FVector Up = FVector(0.0, 0.0, 1.0);
	double PixelsPerUnitDepth = 0.0; // screen pixels per unit of lateral offset at unit depth
	double FieldOfViewDeg = 90.0;    // horizontal, clamped
	int32 Width = 0;                 // pixels
	int32 Height = 0;                // pixels
	bool bValid = false;
};
