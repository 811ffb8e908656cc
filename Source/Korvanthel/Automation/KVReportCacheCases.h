#pragma once

// FKVReportCacheCase: one cache contract of the report-cache check (a setup and a mutation of a store's profile
// and the report sections they must rebuild), and the check's table of them. Each change works on the store's
// profile in place and does nothing when the record it needs is missing (the case then fails on its counters).

#include "Core/Array.h"
#include "Core/CoreTypes.h"
#include "Core/String.h"

#include "Korvanthel/Automation/KVReportTests.h"

struct FKVReportCacheCase
{
	FString Name;                           // the recorded case name
	KVReportTests::FProfileChange Setup;    // before the first (critical) save; empty for none
	KVReportTests::FProfileChange Mutation; // between the two saves; empty for none
	int32 Mask = 0;                         // sections rebuilt by the mutation: KVReportTests::LoadoutBit and so on
};

// The 29 cases in the check's order, built anew on every call: reuse without change, the frozen loadout and the
// owned mod copies, the route's reported fields, the encounters' reported fields, then changes no section shows.
TArray<FKVReportCacheCase> BuildReportCacheCases();
