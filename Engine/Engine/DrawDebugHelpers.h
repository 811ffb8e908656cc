#pragma once

// Debug drawing into a world's FDebugDrawList (see there for lifetimes). A LifeTimeSeconds of 0 or less
// draws for one frame; bPersistentLines keeps the drawing until FlushPersistentDebugLines. Colours are 8-bit,
// thickness in pixels (0 = thinnest). A null world draws nothing. The circle lies in the plane of YAxis and
// ZAxis; the defaults make it horizontal (the X/Y plane).

#include "Core/Color.h"
#include "Core/Vector.h"

class UWorld;

void DrawDebugLine(UWorld* World, const FVector& Start, const FVector& End, const FColor& Color,
	bool bPersistentLines = false, float LifeTimeSeconds = -1.0f, uint8 DepthPriority = 0, float Thickness = 0.0f);
void DrawDebugCircle(UWorld* World, const FVector& Center, double Radius, int32 Segments, const FColor& Color,
	bool bPersistentLines = false, float LifeTimeSeconds = -1.0f, uint8 DepthPriority = 0, float Thickness = 0.0f,
	const FVector& YAxis = FVector(1.0, 0.0, 0.0), const FVector& ZAxis = FVector(0.0, 1.0, 0.0));
void DrawDebugSphere(UWorld* World, const FVector& Center, double Radius, int32 Segments, const FColor& Color,
	bool bPersistentLines = false, float LifeTimeSeconds = -1.0f, uint8 DepthPriority = 0, float Thickness = 0.0f);
void FlushPersistentDebugLines(UWorld* World);
