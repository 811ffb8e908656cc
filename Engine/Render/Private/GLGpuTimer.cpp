/*
 * Times frames with a ring of queries. BeginFrame collects finished results and starts the query
 * at Next; EndFrame closes it, marks it pending and advances Next.
 */
#include "GLGpuTimer.h"

FGLGpuTimer::~FGLGpuTimer()
{
	if (bSupported)
	{
		glDeleteQueries(NumQueries, Queries);
	}
}

void FGLGpuTimer::Initialize()
{
	// Drops older errors so that the check below concerns glGenQueries alone.
	while (glGetError() != GL_NO_ERROR)
	{
	}
	glGenQueries(NumQueries, Queries);
	bSupported = glGetError() == GL_NO_ERROR;
}

void FGLGpuTimer::CollectFinished()
{
	// Oldest first, so the newest finished frame is the one left in LastSeconds.
	for (int32 Step = 0; Step < NumQueries; ++Step)
	{
		const int32 Index = (Next + Step) % NumQueries;
		if (!bPending[Index])
		{
			continue;
		}
		GLint bAvailable = 0;
		glGetQueryObjectiv(Queries[Index], GL_QUERY_RESULT_AVAILABLE, &bAvailable);
		if (bAvailable == 0)
		{
			continue;
		}
		GLuint64 Nanoseconds = 0;
		glGetQueryObjectui64v(Queries[Index], GL_QUERY_RESULT, &Nanoseconds);
		bPending[Index] = false;
		const double Seconds = static_cast<double>(Nanoseconds) * 1.0e-9;
		LastSeconds = Seconds <= MaxBelievableSeconds ? Seconds : 0.0;
	}
}

void FGLGpuTimer::BeginFrame()
{
	if (!bSupported)
	{
		return;
	}
	CollectFinished();
	// The ring is full: this frame goes untimed, and EndFrame does nothing as Active stays -1.
	if (bPending[Next])
	{
		return;
	}
	glBeginQuery(GL_TIME_ELAPSED, Queries[Next]);
	Active = Next;
}

void FGLGpuTimer::EndFrame()
{
	if (!bSupported || Active < 0)
	{
		return;
	}
	glEndQuery(GL_TIME_ELAPSED);
	bPending[Active] = true;
	Next = (Active + 1) % NumQueries;
	Active = -1;
}
