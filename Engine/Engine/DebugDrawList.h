#pragma once

// The world's debug drawing: lines, circles and spheres in 8-bit colour with a thickness and a lifetime.
// Requests made during a frame are drawn by the renderer in that frame's present. A request with a lifetime of
// 0 or less (and not persistent) lasts exactly one frame; a positive lifetime is consumed by the world's
// unpaused frame deltas after each drawn frame; persistent requests stay until FlushPersistent.
// Distances in centimetres, lifetimes in seconds. With recording on, every request is also kept in order.

#include "Core/Array.h"
#include "Core/Color.h"
#include "Core/CoreTypes.h"
#include "Core/Vector.h"

enum class EDebugDrawShape : uint8
{
	Line,
	Circle,
	Sphere,
};

struct FDebugDrawRequest
{
	EDebugDrawShape Shape = EDebugDrawShape::Line;
	FVector Start = FVector::ZeroVector;    // line start; circle or sphere centre
	FVector End = FVector::ZeroVector;      // line end; equals Start for circles and spheres
	double Radius = 0.0;                    // circle or sphere radius
	int32 Segments = 0;                     // segments of a circle, or of each ring of a sphere (at least 4)
	FVector AxisY = FVector(1.0, 0.0, 0.0); // circle plane: the circle is Start + R (cos t AxisY + sin t AxisZ)
	FVector AxisZ = FVector(0.0, 1.0, 0.0);
	FColor Color = FColor::White;
	float Thickness = 0.0f;        // screen thickness in pixels; 0 draws the thinnest line
	float LifeTimeSeconds = -1.0f; // as requested: <= 0 one frame, > 0 that many seconds
	bool bPersistent = false;      // until FlushPersistent, whatever the lifetime
	uint8 DepthPriority = 0;       // 0 = drawn in the world, otherwise on top of it
	float RemainingSeconds = 0.0f; // lifetime still to run (timed requests only)
	bool bOneFrame = false;        // removed after the frame it was made in
};

class FDebugDrawList
{
public:
	// Smallest segment count a circle or sphere is drawn with; fewer would not read as round.
	static constexpr int32 MinSegments = 4;

	void AddLine(const FVector& Start, const FVector& End, const FColor& Color, bool bPersistent, float LifeTimeSeconds,
		uint8 DepthPriority, float Thickness);
	void AddCircle(const FVector& Center, double Radius, int32 Segments, const FColor& Color, bool bPersistent,
		float LifeTimeSeconds, uint8 DepthPriority, float Thickness, const FVector& AxisY, const FVector& AxisZ);
	void AddSphere(const FVector& Center, double Radius, int32 Segments, const FColor& Color, bool bPersistent,
		float LifeTimeSeconds, uint8 DepthPriority, float Thickness);

	// Everything the renderer draws this frame, in request order.
	const TArray<FDebugDrawRequest>& GetActiveRequests() const { return Active; }
	// Called once per frame after the present: drops one-frame requests and consumes DeltaSeconds (0 while
	// paused) from the timed ones, dropping those whose lifetime has run out.
	void EndFrame(float DeltaSeconds);
	// Removes every persistent request.
	void FlushPersistent();
	// Removes everything, recorded requests excepted.
	void Clear();

	// Recording keeps a copy of every request from now on (for tests and checks); off by default.
	void SetRecording(bool bInRecording) { bRecording = bInRecording; }
	bool IsRecording() const { return bRecording; }
	const TArray<FDebugDrawRequest>& GetRecordedRequests() const { return Recorded; }
	void ClearRecorded() { Recorded.Empty(); }
	// Requests made since the list was created, recorded or not.
	int64 GetTotalRequestCount() const { return TotalRequests; }

private:
	void Add(FDebugDrawRequest&& Request);

	TArray<FDebugDrawRequest> Active;
	TArray<FDebugDrawRequest> Recorded;
	int64 TotalRequests = 0;
	bool bRecording = false;
};
