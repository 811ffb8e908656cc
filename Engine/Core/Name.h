#pragma once

// FName: an interned, case-insensitive name (ASCII folding). The first spelling registered is the one printed.
// A trailing "_<digits>" without a leading zero is stored as base + number, so "Name_47" prints back as "Name_47".
// The empty name and "None" are the same name and print "None".

#include "Core/CoreTypes.h"
#include "Core/String.h"

class FName
{
public:
	FName() = default;
	FName(const TCHAR* Text);
	FName(const FString& Text);
	// A name from its base and its stored number (0 = no suffix, N + 1 = suffix "_N").
	FName(const FName& Base, int32 InNumber);

	bool IsNone() const { return Index == 0 && Number == 0; }
	FString ToString() const;
	// The base without its number suffix.
	FString GetPlainNameString() const;
	// 0 without a suffix, else the printed suffix plus one.
	int32 GetNumber() const { return Number; }
	int32 GetComparisonIndex() const { return Index; }

	// Case-insensitive identity.
	friend bool operator==(const FName& A, const FName& B) { return A.Index == B.Index && A.Number == B.Number; }
	friend bool operator!=(const FName& A, const FName& B) { return !(A == B); }
	// Orders by text, case-insensitively (stable across runs).
	bool LexicalLess(const FName& Other) const;

private:
	int32 Index = 0;  // entry in the process-wide name table; 0 is "None"
	int32 Number = 0; // 0 = no suffix
};

inline const FName NAME_None;

uint32 GetTypeHash(const FName& Name);
