/*
 * Checks the container and smart pointer behaviour that callers lean on: what a move, reset or
 * removal leaves behind, what the return values mean, and when a weak pointer expires. Each test
 * builds its own objects.
 */
#include "Core/Array.h"
#include "Core/Map.h"
#include "Core/SharedPointer.h"
#include "Core/String.h"

#include <gtest/gtest.h>

namespace
{
TEST(TArray, MoveLeavesTheSourceEmptyAndResetKeepsCapacity)
{
	TArray<FString> Source = {TEXT("a"), TEXT("b")};
	TArray<FString> Target = std::move(Source);
	EXPECT_EQ(Source.Num(), 0);
	EXPECT_EQ(Target.Num(), 2);
	Target.Reserve(64);
	// Reset keeps the allocation for reuse, while Empty gives it back.
	Target.Reset();
	EXPECT_EQ(Target.Num(), 0);
	EXPECT_GE(Target.Max(), 64);
	Target.Empty();
	EXPECT_EQ(Target.Max(), 0);
}

TEST(TArray, EditsByIndexAndValue)
{
	TArray<int32> Values = {1, 2, 3, 2, 5};
	// Removes two elements starting at index 1.
	Values.RemoveAt(1, 2);
	EXPECT_EQ(Values, (TArray<int32>{1, 2, 5}));
	Values.Insert(9, 0);
	EXPECT_EQ(Values.Find(5), 3);
	EXPECT_EQ(Values.Find(7), INDEX_NONE);
	EXPECT_EQ(Values.Remove(2), 1);
	// Already present, so its index 0 comes back and the array stays {9, 1, 5}.
	EXPECT_EQ(Values.AddUnique(9), 0);
	EXPECT_TRUE(Values.IsValidIndex(2));
	EXPECT_FALSE(Values.IsValidIndex(3));
	EXPECT_FALSE(Values.IsValidIndex(-1));
	// Growing fills the new places with zeros.
	Values.SetNum(5);
	EXPECT_EQ(Values[4], 0);
}

TEST(TMap, KeepsInsertionOrderAndReplacesInPlace)
{
	TMap<FString, int32> Map;
	Map.Add(TEXT("b"), 1);
	Map.Add(TEXT("a"), 2);
	Map.Add(TEXT("b"), 3);
	ASSERT_EQ(Map.Num(), 2);
	TArray<FString> Keys;
	Map.GetKeys(Keys);
	EXPECT_EQ(Keys[0], FString(TEXT("b")));
	EXPECT_EQ(*Map.Find(TEXT("b")), 3);
	EXPECT_EQ(Map.Find(TEXT("zz")), nullptr);
	EXPECT_EQ(Map.FindRef(TEXT("zz")), 0);
	Map.Add(TEXT("c"), 4);
	// Removes the first entry; lookups of the remaining keys must still find their own values.
	EXPECT_EQ(Map.Remove(TEXT("b")), 1);
	EXPECT_EQ(*Map.Find(TEXT("c")), 4);
	EXPECT_EQ(*Map.Find(TEXT("a")), 2);
	EXPECT_EQ(Map.Remove(TEXT("b")), 0);
}

TEST(TSet, AddsOnce)
{
	TSet<int32> Set;
	// Starts true so that the false below must have been written by Add.
	bool bAlready = true;
	Set.Add(4, &bAlready);
	EXPECT_FALSE(bAlready);
	Set.Add(4, &bAlready);
	EXPECT_TRUE(bAlready);
	EXPECT_EQ(Set.Num(), 1);
	EXPECT_EQ(Set.Remove(4), 1);
	EXPECT_FALSE(Set.Contains(4));
}

TEST(TSharedPtr, WeakPointerReadsInvalidAfterTheLastOwnerGoes)
{
	TWeakPtr<FString> Weak;
	{
		TSharedRef<FString> Owner = MakeShared<FString>(TEXT("x"));
		Weak = Owner;
		// The pinned reference is a temporary that ends with this statement, so Owner remains the
		// last owner.
		EXPECT_TRUE(Weak.Pin().IsValid());
	}
	EXPECT_FALSE(Weak.IsValid());
	EXPECT_FALSE(Weak.Pin().IsValid());
}
} // namespace
