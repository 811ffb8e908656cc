/*
 * Keeps the process command line as two strings, the original and the current one, in a single
 * shared state. Initialize joins the arguments into both, Set replaces only the current one, and
 * Reset copies the original back. Each of these raises the revision so that cached parses can
 * notice.
 */
#include "Core/CommandLine.h"

namespace
{
struct FCommandLineState
{
	FString Original;
	FString Current;
	uint32 Revision = 0;
};

FCommandLineState& GetState()
{
	// Built on first use, so the state exists even when another static initialiser asks for it.
	static FCommandLineState State;
	return State;
}

bool HasBlank(const FString& Argument)
{
	return Argument.FindChar(u' ') != INDEX_NONE || Argument.FindChar(u'\t') != INDEX_NONE;
}

FString QuoteArgument(const FString& Argument)
{
	if (!HasBlank(Argument) || Argument.FindChar(u'"') != INDEX_NONE)
	{
		// Already quoted by the caller (or without blanks): kept as typed.
		return Argument;
	}
	const int32 Equals = Argument.FindChar(u'=');
	const int32 FirstBlank = [&Argument]()
	{
		const int32 Space = Argument.FindChar(u' ');
		const int32 Tab = Argument.FindChar(u'\t');
		// HasBlank was true, so at least one index is valid; the smaller valid one wins.
		return Space == INDEX_NONE ? Tab : (Tab == INDEX_NONE ? Space : (Space < Tab ? Space : Tab));
	}();
	// Only an equals sign before the first blank separates a name from its value: -Name=a b
	// becomes -Name="a b", while a b=c is quoted whole.
	if (Equals != INDEX_NONE && Equals < FirstBlank)
	{
		return Argument.Left(Equals + 1) + TEXT("\"") + Argument.RightChop(Equals + 1) + TEXT("\"");
	}
	return TEXT("\"") + Argument + TEXT("\"");
}
} // namespace

void FCommandLine::Initialize(int32 ArgC, const char* const* ArgV)
{
	FCommandLineState& State = GetState();
	State.Original = BuildFromArgV(ArgC, ArgV);
	State.Current = State.Original;
	++State.Revision;
}

const TCHAR* FCommandLine::Get()
{
	return *GetState().Current;
}

const TCHAR* FCommandLine::GetOriginal()
{
	return *GetState().Original;
}

void FCommandLine::Set(const FString& NewCommandLine)
{
	FCommandLineState& State = GetState();
	State.Current = NewCommandLine;
	++State.Revision;
}

void FCommandLine::Reset()
{
	FCommandLineState& State = GetState();
	State.Current = State.Original;
	++State.Revision;
}

uint32 FCommandLine::GetRevision()
{
	return GetState().Revision;
}

FString FCommandLine::BuildFromArgV(int32 ArgC, const char* const* ArgV)
{
	FString Line;
	if (ArgV == nullptr)
	{
		return Line;
	}
	for (int32 Index = 1; Index < ArgC; ++Index)
	{
		if (ArgV[Index] == nullptr)
		{
			break;
		}
		if (!Line.IsEmpty())
		{
			Line += u' ';
		}
		Line += QuoteArgument(FString::FromUtf8(ArgV[Index]));
	}
	return Line;
}
