// Reads arbitrary bytes as a preferences file, then checks that whatever was accepted writes back to a text that
// reads to the same record and writes again to exactly the same text.

#include "Korvanthel/Persistence/KVPreferences.h"

#include "Core/Assert.h"
#include "Core/FileHelper.h"
#include "Core/String.h"

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* Data, size_t Size)
{
	FKVPreferences Record;
	if (!FKVPreferences::ReadFromBytes(Data, static_cast<int64>(Size), Record))
	{
		check(Record == FKVPreferences::Defaults());
		return 0;
	}

	FString Text;
	check(Record.ToJsonText(Text));
	const TArray<uint8> Bytes = FFileHelper::EncodeString(Text, EEncodingOptions::ForceUTF8WithoutBOM);
	FKVPreferences Reread;
	check(FKVPreferences::ReadFromBytes(Bytes.GetData(), Bytes.Num(), Reread));
	check(Reread == Record);
	FString Rewritten;
	check(Reread.ToJsonText(Rewritten));
	check(Rewritten == Text);
	return 0;
}
