/*
 * Collects debug shapes and decides how long each one stays. The shape methods fill a request and
 * hand it to Add, which sorts it into persistent, timed or one-frame. EndFrame then drops the
 * expired ones, and must run once per frame for lifetimes to follow the given time. EndFrame and
 * FlushPersistent both compact Active in place, keeping its order.
 */
#include "Engine/DebugDrawList.h"

#include <cmath>

namespace
{
float SanitiseThickness(float Thickness)
{
	return std::isfinite(Thickness) && Thickness > 0.0f ? Thickness : 0.0f;
}

int32 SanitiseSegments(int32 Segments)
{
	return Segments < FDebugDrawList::MinSegments ? FDebugDrawList::MinSegments : Segments;
}

// The fields every shape's request shares.
FDebugDrawRequest MakeRequest(EDebugDrawShape Shape, const FColor& Color, bool bPersistent, float LifeTimeSeconds,
	uint8 DepthPriority, float Thickness)
{
	FDebugDrawRequest Request;
	Request.Shape = Shape;
	Request.Color = Color;
	Request.bPersistent = bPersistent;
	Request.LifeTimeSeconds = LifeTimeSeconds;
	Request.DepthPriority = DepthPriority;
	Request.Thickness = Thickness;
	return Request;
}
} // namespace

void FDebugDrawList::Add(FDebugDrawRequest&& Request)
{
	Request.Thickness = SanitiseThickness(Request.Thickness);
	const bool bTimed = std::isfinite(Request.LifeTimeSeconds) && Request.LifeTimeSeconds > 0.0f;
	// A lifetime of 0, a negative one or NaN without the persistent flag means one frame.
	// Persistence wins over a lifetime: EndFrame does not count such a request down.
	Request.bOneFrame = !Request.bPersistent && !bTimed;
	Request.RemainingSeconds = bTimed ? Request.LifeTimeSeconds : 0.0f;
	++TotalRequests;
	if (bRecording)
	{
		// The copy must be taken before Request is moved into Active.
		Recorded.Add(Request);
	}
	Active.Add(std::move(Request));
}

void FDebugDrawList::AddLine(const FVector& Start, const FVector& End, const FColor& Color, bool bPersistent,
	float LifeTimeSeconds, uint8 DepthPriority, float Thickness)
{
	FDebugDrawRequest Request =
		MakeRequest(EDebugDrawShape::Line, Color, bPersistent, LifeTimeSeconds, DepthPriority, Thickness);
	Request.Start = Start;
	Request.End = End;
	Add(std::move(Request));
}

void FDebugDrawList::AddCircle(const FVector& Center, double Radius, int32 Segments, const FColor& Color,
	bool bPersistent, float LifeTimeSeconds, uint8 DepthPriority, float Thickness, const FVector& AxisY,
	const FVector& AxisZ)
{
	FDebugDrawRequest Request =
		MakeRequest(EDebugDrawShape::Circle, Color, bPersistent, LifeTimeSeconds, DepthPriority, Thickness);
	Request.Start = Center;
	Request.End = Center;
	Request.Radius = Radius;
	Request.Segments = SanitiseSegments(Segments);
	Request.AxisY = AxisY;
	Request.AxisZ = AxisZ;
	Add(std::move(Request));
}

void FDebugDrawList::AddSphere(const FVector& Center, double Radius, int32 Segments, const FColor& Color,
	bool bPersistent, float LifeTimeSeconds, uint8 DepthPriority, float Thickness)
{
	FDebugDrawRequest Request =
		MakeRequest(EDebugDrawShape::Sphere, Color, bPersistent, LifeTimeSeconds, DepthPriority, Thickness);
	Request.Start = Center;
	Request.End = Center;
	Request.Radius = Radius;
	Request.Segments = SanitiseSegments(Segments);
	Add(std::move(Request));
}

void FDebugDrawList::EndFrame(float DeltaSeconds)
{
	// A negative or non-finite frame time consumes nothing, so it cannot lengthen a lifetime or
	// turn it into NaN.
	const float Consumed = std::isfinite(DeltaSeconds) && DeltaSeconds > 0.0f ? DeltaSeconds : 0.0f;
	int32 Kept = 0;
	for (int32 Index = 0; Index < Active.Num(); ++Index)
	{
		FDebugDrawRequest& Request = Active[Index];
		if (Request.bOneFrame)
		{
			continue;
		}
		if (!Request.bPersistent)
		{
			// A lifetime of 0.05 with frames of 0.02 leaves 0.03, then 0.01, and the request is
			// dropped at the third EndFrame.
			Request.RemainingSeconds -= Consumed;
			if (Request.RemainingSeconds <= 0.0f)
			{
				continue;
			}
		}
		// Kept never passes Index, so a move overwrites only a slot already handled; the test
		// avoids moving a request onto itself.
		if (Kept != Index)
		{
			Active[Kept] = std::move(Request);
		}
		++Kept;
	}
	Active.SetNum(Kept);
}

void FDebugDrawList::FlushPersistent()
{
	int32 Kept = 0;
	for (int32 Index = 0; Index < Active.Num(); ++Index)
	{
		// Timed and one-frame requests stay and still expire through EndFrame.
		if (Active[Index].bPersistent)
		{
			continue;
		}
		if (Kept != Index)
		{
			Active[Kept] = std::move(Active[Index]);
		}
		++Kept;
	}
	Active.SetNum(Kept);
}

void FDebugDrawList::Clear()
{
	// Only the active shapes go; the recorded requests and the total count are left as they are.
	Active.Reset();
}
