#pragma once

// A family of reflected test types that exercises every field kind: scalars, text, names, GUIDs, vectors,
// rotators, nested structures inside arrays inside structures, object references and unreflected members.
// Registered once per process by RegisterTestSaveTypes() (the same start-up pattern the game uses).

#include "Core/Array.h"
#include "Core/Guid.h"
#include "Core/Map.h"
#include "Core/Name.h"
#include "Core/Rotator.h"
#include "Core/String.h"
#include "Core/Vector.h"
#include "CoreUObject/ObjectPtr.h"
#include "CoreUObject/Reflection.h"
#include "CoreUObject/SaveGame.h"

#include <gtest/gtest.h>

struct FTestLeaf
{
	int32 Id = 0;
	float Amount = 0.0f;

	bool operator==(const FTestLeaf&) const = default;
};
DECLARE_STRUCT(FTestLeaf)

struct FTestNode
{
	FString Label;
	FName Tag;
	FGuid Guid;
	FVector Location;
	FRotator Rotation;
	TArray<FTestLeaf> Leaves;
	TArray<int32> Numbers;
	TArray<int64> Wide;
	TArray<float> Floats;
	TArray<double> Doubles;
	TArray<FString> Texts;
	TArray<FName> Tags;
	TArray<FGuid> Ids;
	TArray<FVector> Points;
	TArray<FRotator> Turns;

	bool operator==(const FTestNode&) const = default;
};
DECLARE_STRUCT(FTestNode)

// Holds a node inside an array inside a structure, and a reference for the collector.
struct FTestBranch
{
	int32 Depth = 1;
	TArray<FTestNode> Nodes;
	UObject* Watched = nullptr;

	bool operator==(const FTestBranch&) const = default;
};
DECLARE_STRUCT(FTestBranch)

class UTestSaveGame : public USaveGame
{
	DECLARE_CLASS(UTestSaveGame, USaveGame)

public:
	bool bWorking = false;           // not reflected: a duplicate starts with the default
	TMap<FName, int32> WorkingCache; // not reflected

	int32 Int = 7;
	int64 Int64 = -5;
	float Float = 1.5f;
	double Double = 2.25;
	bool Bool = true;
	FString Text = TEXT("prototype-0.1");
	FName Name = FName(TEXT("Default_3"));
	FGuid Guid;
	FVector Vector = FVector(1.0, 0.0, 0.0);
	FRotator Rotator;
	FTestNode Node;
	TArray<FTestNode> Nodes;
	FTestBranch Branch;
	TArray<FTestBranch> Branches;
	int32 Unsaved = 11;           // reflected without the save mark
	UObject* Reference = nullptr; // lifetime only
	TObjectPtr<UObject> Pointer;  // lifetime only
	TArray<UObject*> References;  // lifetime only
};

// The smallest save game: the byte-exact golden blob and the documented worked example use it.
class UTestTinySave : public USaveGame
{
	DECLARE_CLASS(UTestTinySave, USaveGame)

public:
	int32 Score = 0;
	FString Callsign;
	bool Ready = false;
};

// A plain object that only refers to others (graphs for the collector).
class UTestHolder : public UObject
{
	DECLARE_CLASS(UTestHolder, UObject)

public:
	TObjectPtr<UObject> Held;
	TArray<UObject*> Many;
	FTestBranch Branch;
	UObject* Unreflected = nullptr; // not reflected: does not keep its target alive
	int32* DestroyCounter = nullptr;

	void BeginDestroy() override;
};

// An abstract class: NewObject refuses it.
class UTestAbstract : public UObject
{
	DECLARE_CLASS(UTestAbstract, UObject)

public:
	virtual int32 GetValue() const = 0;
};

// Two versions of one saved structure, for loading data written by an older or newer declaration.
// V2 against V1: Added is new, Removed is gone, Retyped changed from float to int32, Child changed structure,
// List changed element type, and the shared fields come in another order.
struct FTestEvolveV1
{
	int32 Kept = 0;
	float Retyped = 0.0f;
	FString Removed;
	FTestLeaf Child;
	TArray<int32> List;
	FVector Spot;
};
DECLARE_STRUCT(FTestEvolveV1)

struct FTestEvolveV2
{
	FVector Spot = FVector(9.0, 9.0, 9.0);
	FString Added = TEXT("por defecto");
	int32 Retyped = 77;
	TArray<float> List = {4.0f};
	int32 Kept = -1;
	FTestNode Child;
};
DECLARE_STRUCT(FTestEvolveV2)

// A structure that can hold itself (through an array): the nesting limit applies to it.
struct FTestRecursive
{
	int32 Level = 0;
	TArray<FTestRecursive> Children;
};
DECLARE_STRUCT(FTestRecursive)

// Fields of fixed wire size around one without the save mark and a text, which is not of fixed size.
struct FTestPose
{
	int32 Id = 0;
	bool Ready = false;
	FVector Where;
	FTestLeaf Leaf;
	int32 Scratch = 0; // reflected without the save mark
	FString Label;
	double After = 0.0;
	bool Last = false;

	bool operator==(const FTestPose&) const = default;
};
DECLARE_STRUCT(FTestPose)

// A chain in which every level holds a structure of fixed size, one level below the level itself.
struct FTestDeepPose
{
	FTestLeaf Tip;
	TArray<FTestDeepPose> Children;
};
DECLARE_STRUCT(FTestDeepPose)

// Registers the structures and classes above; call before any test uses them (idempotent).
void RegisterTestSaveTypes();

// Registers the test types before each test and destroys every object after it, so tests never see each
// other's objects.
class FObjectSystemTest : public testing::Test
{
protected:
	void SetUp() override;
	void TearDown() override;
};

// A filled game object exercising every kind with edge values (int64 extremes, signed zero, denormals, infinities,
// empty and non-ASCII text, nested arrays).
void FillEveryKind(UTestSaveGame& Object);
