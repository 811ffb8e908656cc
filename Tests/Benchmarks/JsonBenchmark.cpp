// Throughput of the JSON parser and both writers on a report-like document of about 300 KB, read against a
// memcpy of the same number of bytes and beside nlohmann's own DOM parse and dump of the same UTF-8 text in the
// same run (the aim: ours at least as fast). Bytes processed are the UTF-8 size of the condensed text for the
// parses and the size of the written text for the writers.

#include "Core/JsonObject.h"
#include "Core/JsonSerializer.h"
#include "Core/JsonValue.h"
#include "Core/String.h"

#include <benchmark/benchmark.h>
#include <nlohmann/json.hpp>

#include <cstring>
#include <string>
#include <vector>

namespace
{
constexpr int32 DocumentEntries = 1100; // about 300 KB of condensed text

// Deterministic: every field depends only on the entry index.
TSharedRef<FJsonObject> BuildDocument()
{
	TSharedRef<FJsonObject> Root = MakeShared<FJsonObject>();
	Root->SetNumberField(TEXT("schema"), 1);
	Root->SetStringField(TEXT("version"), TEXT("0.3.14"));
	Root->SetStringField(TEXT("origin"), TEXT("Expedición de prueba \"larga\""));
	FJsonValueArray Entries;
	for (int32 Entry = 0; Entry < DocumentEntries; ++Entry)
	{
		TSharedPtr<FJsonObject> Item = MakeShared<FJsonObject>();
		// Four 8-digit hex groups make a 32-character id. The largest product, 1099 * 31 = 34069,
		// is far inside int32, so no id depends on overflow.
		Item->SetStringField(TEXT("id"),
			FString::Printf(TEXT("%08X%08X%08X%08X"), Entry, Entry * 7, Entry * 13, Entry * 31));
		Item->SetNumberField(TEXT("design"), Entry % 44);
		// The fraction is .125 or .625, both exact in binary: entry 1 gives 1767225637.625. The
		// writers therefore meet a large number with a short exact decimal form.
		Item->SetNumberField(TEXT("startUtc"), 1767225600.125 + Entry * 37.5);
		// Dividing as float and then widening gives a double that is not the nearest one to Entry
		// / 7, so most entries need a long run of digits to round-trip. Entry 1 is about
		// 0.14285715, not 0.14285714.
		Item->SetNumberField(TEXT("ratio"), static_cast<double>(static_cast<float>(Entry) / 7.0f));
		Item->SetBoolField(TEXT("delivered"), (Entry % 3) == 0);
		Item->SetBoolField(TEXT("cancelled"), false);
		// The accented letters make the UTF-8 and string lengths differ, and the tab must be
		// escaped in JSON, so neither side can treat the label as plain ASCII.
		Item->SetStringField(TEXT("label"), FString::Printf(TEXT("Pieza %d: Aleación\tréplica"), Entry));
		FJsonValueArray Amounts;
		for (int32 Resource = 0; Resource < 6; ++Resource)
		{
			// Small integers from 0 to 249. Entry 100 gives 100, 200, 50, 150, 0, 100.
			Amounts.Add(FJsonValue::MakeNumber((Entry * (Resource + 1)) % 250));
		}
		Item->SetArrayField(TEXT("resources"), std::move(Amounts));
		TSharedPtr<FJsonObject> Position = MakeShared<FJsonObject>();
		Position->SetNumberField(TEXT("x"), Entry * 0.1);
		// The minus applies to the integer before the multiplication, so entry 0 gives 0.0 and not
		// a negative zero.
		Position->SetNumberField(TEXT("y"), -Entry * 2.75);
		Position->SetNumberField(TEXT("z"), 350.0);
		Item->SetObjectField(TEXT("location"), Position);
		Entries.Add(FJsonValue::MakeObject(Item));
	}
	Root->SetArrayField(TEXT("entries"), std::move(Entries));
	return Root;
}

// The object tree and its texts, kept together so that every benchmark works on the same content.
// Object has a member initialiser, so the tree exists before the constructor body serialises it.
struct FDocument
{
	TSharedRef<FJsonObject> Object = BuildDocument();
	FString Condensed;
	FString Pretty;
	std::string CondensedUtf8;

	FDocument()
	{
		const bool bCondensed = FJsonSerializer::Serialize(*Object, Condensed, EJsonPrintStyle::Condensed);
		const bool bPretty = FJsonSerializer::Serialize(*Object, Pretty, EJsonPrintStyle::Pretty);
		// One failed write empties both texts, and CondensedUtf8, taken from Condensed afterwards,
		// becomes empty with them.
		if (!bCondensed || !bPretty)
		{
			Condensed.Reset();
			Pretty.Reset();
		}
		CondensedUtf8 = Condensed.ToUtf8();
	}
};

// Builds the document on the first call and hands out the same const instance afterwards. Callers
// fetch it before their timing loop, so the build and the first serialisation stay out of the
// measurements.
const FDocument& GetDocument()
{
	static const FDocument Document;
	return Document;
}

void BM_JsonSerializer_ParseUtf16(benchmark::State& State)
{
	const FDocument& Document = GetDocument();
	for (auto _ : State)
	{
		// Declared inside the loop, so each pass starts with a null pointer and the release of the
		// parsed tree is timed along with the parse. The nlohmann parse below is measured the same
		// way.
		TSharedPtr<FJsonObject> Object;
		const bool bParsed = FJsonSerializer::DeserializeObject(Document.Condensed, Object);
		benchmark::DoNotOptimize(bParsed);
		benchmark::DoNotOptimize(Object);
	}
	State.SetBytesProcessed(State.iterations() * static_cast<int64_t>(Document.CondensedUtf8.size()));
}
BENCHMARK(BM_JsonSerializer_ParseUtf16);

void BM_JsonSerializer_ParseUtf8(benchmark::State& State)
{
	const FDocument& Document = GetDocument();
	for (auto _ : State)
	{
		TSharedPtr<FJsonObject> Object;
		const bool bParsed = FJsonSerializer::DeserializeObjectUtf8(Document.CondensedUtf8, Object);
		benchmark::DoNotOptimize(bParsed);
		benchmark::DoNotOptimize(Object);
	}
	State.SetBytesProcessed(State.iterations() * static_cast<int64_t>(Document.CondensedUtf8.size()));
}
BENCHMARK(BM_JsonSerializer_ParseUtf8);

void BM_JsonSerializer_ParsePretty(benchmark::State& State)
{
	const FDocument& Document = GetDocument();
	for (auto _ : State)
	{
		TSharedPtr<FJsonObject> Object;
		const bool bParsed = FJsonSerializer::DeserializeObject(Document.Pretty, Object);
		benchmark::DoNotOptimize(bParsed);
		benchmark::DoNotOptimize(Object);
	}
	// This rate counts the string units of the indented text, which include its whitespace, so it
	// is not on the same scale as the condensed parses.
	State.SetBytesProcessed(State.iterations() * static_cast<int64_t>(Document.Pretty.Len()));
}
BENCHMARK(BM_JsonSerializer_ParsePretty);

// Shared loop of the two writers; only Style differs. Text lives outside the loop, so every call
// writes into the same string object.
void WriteBenchmark(benchmark::State& State, EJsonPrintStyle Style)
{
	const FDocument& Document = GetDocument();
	FString Text;
	int64_t Units = 0;
	for (auto _ : State)
	{
		const bool bWritten = FJsonSerializer::Serialize(*Document.Object, Text, Style);
		benchmark::DoNotOptimize(bWritten);
		benchmark::DoNotOptimize(Text);
		// The document never changes, so each pass yields the same length and the last one can
		// stand for all when multiplied by the iteration count.
		Units = Text.Len();
	}
	State.SetBytesProcessed(State.iterations() * Units);
}

void BM_JsonSerializer_WriteCondensed(benchmark::State& State)
{
	WriteBenchmark(State, EJsonPrintStyle::Condensed);
}
BENCHMARK(BM_JsonSerializer_WriteCondensed);

void BM_JsonSerializer_WritePretty(benchmark::State& State)
{
	WriteBenchmark(State, EJsonPrintStyle::Pretty);
}
BENCHMARK(BM_JsonSerializer_WritePretty);

void BM_Memcpy_Baseline(benchmark::State& State)
{
	const FDocument& Document = GetDocument();
	const std::string& Source = Document.CondensedUtf8;
	// Allocated and filled before the loop, so only the copy itself is timed.
	std::vector<char> Target(Source.size());
	for (auto _ : State)
	{
		std::memcpy(Target.data(), Source.data(), Source.size());
		benchmark::DoNotOptimize(Target.data());
		// Makes the compiler assume the target's bytes are read; without it the repeated copies
		// could be dropped as dead stores.
		benchmark::ClobberMemory();
	}
	State.SetBytesProcessed(State.iterations() * static_cast<int64_t>(Source.size()));
	State.counters["DocumentBytes"] = static_cast<double>(Source.size());
}
BENCHMARK(BM_Memcpy_Baseline);

// The reference: nlohmann's DOM parse of the condensed UTF-8 text, and its condensed and tab-indented dumps.
void BM_Nlohmann_ParseUtf8(benchmark::State& State)
{
	const std::string& Text = GetDocument().CondensedUtf8;
	for (auto _ : State)
	{
		nlohmann::json Parsed = nlohmann::json::parse(Text);
		benchmark::DoNotOptimize(Parsed);
	}
	State.SetBytesProcessed(State.iterations() * static_cast<int64_t>(Text.size()));
}
BENCHMARK(BM_Nlohmann_ParseUtf8);

// The parse is done once before timing, so only the dump is measured. Text is created anew in
// every pass, which puts its allocation and release inside the timed part.
void NlohmannDumpBenchmark(benchmark::State& State, int Indent)
{
	const nlohmann::json Parsed = nlohmann::json::parse(GetDocument().CondensedUtf8);
	int64_t Bytes = 0;
	for (auto _ : State)
	{
		const std::string Text = Parsed.dump(Indent, '\t');
		benchmark::DoNotOptimize(Text.data());
		Bytes = static_cast<int64_t>(Text.size());
	}
	State.SetBytesProcessed(State.iterations() * Bytes);
}

void BM_Nlohmann_DumpCondensed(benchmark::State& State)
{
	// A negative indent makes nlohmann write everything on one line, and the tab argument then has
	// no effect.
	NlohmannDumpBenchmark(State, -1);
}
BENCHMARK(BM_Nlohmann_DumpCondensed);

void BM_Nlohmann_DumpPretty(benchmark::State& State)
{
	// One indent character per level, which with the tab passed above means one tab per nesting
	// depth.
	NlohmannDumpBenchmark(State, 1);
}
BENCHMARK(BM_Nlohmann_DumpPretty);
} // namespace

BENCHMARK_MAIN();
