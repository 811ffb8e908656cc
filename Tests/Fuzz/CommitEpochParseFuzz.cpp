// Reads arbitrary bytes as the text of "commit.epoch" (decoded the way the load reads the file) and checks the
// parser's promises: a refusal leaves the epoch untouched, an accepted epoch is never negative and its own line
// reads back to the same value, and every epoch's line parses back exactly.

#include "Korvanthel/Persistence/KVCommitEpoch.h"

#include "Core/Assert.h"
#include "Core/FileHelper.h"
#include "Core/String.h"

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <limits>

namespace
{
constexpr int64 Untouched = -5;
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* Data, size_t Size)
{
	const FString Text = FFileHelper::BufferToString(Data, static_cast<int64>(Size));
	int64 Epoch = Untouched;
	const EKVEpochParse Result = FKVCommitEpoch::Parse(Text, Epoch);
	if (Result == EKVEpochParse::Valid)
	{
		check(Epoch >= 0);
		int64 Again = Untouched;
		check(FKVCommitEpoch::Parse(FKVCommitEpoch::Format(Epoch), Again) == EKVEpochParse::Valid);
		check(Again == Epoch);
	}
	else
	{
		check(Epoch == Untouched);
	}

	if (Size >= sizeof(int64))
	{
		int64 Raw = 0;
		std::memcpy(&Raw, Data, sizeof(Raw));
		const int64 Any = Raw & std::numeric_limits<int64>::max();
		int64 Parsed = Untouched;
		check(FKVCommitEpoch::Parse(FKVCommitEpoch::Format(Any), Parsed) == EKVEpochParse::Valid);
		check(Parsed == Any);
	}
	return 0;
}
