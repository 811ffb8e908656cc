#pragma once

// FGLGpuTimer: GPU time of whole frames from GL timer queries, read a few frames late so the CPU never waits for
// the GPU. Where a result is missing or not believable (over MaxBelievableSeconds) the time reads 0.

#include "Core/CoreTypes.h"

#include <epoxy/gl.h>

class FGLGpuTimer
{
public:
	static constexpr int32 NumQueries = 4;
	static constexpr double MaxBelievableSeconds = 10.0;

	FGLGpuTimer() = default;
	~FGLGpuTimer();
	FGLGpuTimer(const FGLGpuTimer&) = delete;
	FGLGpuTimer& operator=(const FGLGpuTimer&) = delete;

	void Initialize();
	void BeginFrame();
	void EndFrame();
	// The GPU time of the latest frame whose result has arrived, seconds; 0 when none.
	double GetLastSeconds() const { return LastSeconds; }

private:
	void CollectFinished();

	GLuint Queries[NumQueries] = {};
	bool bPending[NumQueries] = {};
	int32 Next = 0;
	int32 Active = -1;
	double LastSeconds = 0.0;
	bool bSupported = false;
};
