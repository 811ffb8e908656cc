/*
 * Free functions that forward debug shapes to the world's FDebugDrawList. Each one tests the world
 * pointer first, so a null world turns the call into a no-op; otherwise the arguments go through
 * as given, with no check or clamp of radius, segments, lifetime or thickness here. The flush
 * reaches persistent requests only, so timed ones still run out by themselves.
 */
#include "Engine/DrawDebugHelpers.h"

#include "Engine/World.h"

void DrawDebugLine(UWorld* World, const FVector& Start, const FVector& End, const FColor& Color, bool bPersistentLines,
	float LifeTimeSeconds, uint8 DepthPriority, float Thickness)
{
	if (World != nullptr)
	{
		World->GetDebugDrawList().AddLine(Start, End, Color, bPersistentLines, LifeTimeSeconds, DepthPriority,
			Thickness);
	}
}

void DrawDebugCircle(UWorld* World, const FVector& Center, double Radius, int32 Segments, const FColor& Color,
	bool bPersistentLines, float LifeTimeSeconds, uint8 DepthPriority, float Thickness, const FVector& YAxis,
	const FVector& ZAxis)
{
	if (World != nullptr)
	{
		World->GetDebugDrawList().AddCircle(Center, Radius, Segments, Color, bPersistentLines, LifeTimeSeconds,
			DepthPriority, Thickness, YAxis, ZAxis);
	}
}

void DrawDebugSphere(UWorld* World, const FVector& Center, double Radius, int32 Segments, const FColor& Color,
	bool bPersistentLines, float LifeTimeSeconds, uint8 DepthPriority, float Thickness)
{
	if (World != nullptr)
	{
		World->GetDebugDrawList().AddSphere(Center, Radius, Segments, Color, bPersistentLines, LifeTimeSeconds,
			DepthPriority, Thickness);
	}
}

void FlushPersistentDebugLines(UWorld* World)
{
	if (World != nullptr)
	{
		World->GetDebugDrawList().FlushPersistent();
	}
}
