#include "Engine/CoreUObject/TestSaveTypes.h"

#include "CoreUObject/GarbageCollection.h"

#include <limits>

KV_BEGIN_STRUCT(FTestLeaf, "TestLeaf")
KV_FIELD(Id)
KV_FIELD(Amount)
KV_END_STRUCT()

KV_BEGIN_STRUCT(FTestNode, "TestNode")
KV_FIELD(Label)
KV_FIELD(Tag)
KV_FIELD(Guid)
KV_FIELD(Location)
KV_FIELD(Rotation)
KV_FIELD(Leaves)
KV_FIELD(Numbers)
KV_FIELD(Wide)
KV_FIELD(Floats)
KV_FIELD(Doubles)
KV_FIELD(Texts)
KV_FIELD(Tags)
KV_FIELD(Ids)
KV_FIELD(Points)
KV_FIELD(Turns)
KV_END_STRUCT()

KV_BEGIN_STRUCT(FTestBranch, "TestBranch")
KV_FIELD(Depth)
KV_FIELD(Nodes)
KV_FIELD(Watched)
KV_END_STRUCT()

KV_BEGIN_STRUCT(FTestEvolveV1, "TestEvolveV1")
KV_FIELD(Kept)
KV_FIELD(Retyped)
KV_FIELD(Removed)
KV_FIELD(Child)
KV_FIELD(List)
KV_FIELD(Spot)
KV_END_STRUCT()

KV_BEGIN_STRUCT(FTestEvolveV2, "TestEvolveV2")
KV_FIELD(Spot)
KV_FIELD(Added)
KV_FIELD(Retyped)
KV_FIELD(List)
KV_FIELD(Kept)
KV_FIELD(Child)
KV_END_STRUCT()

KV_BEGIN_STRUCT(FTestRecursive, "TestRecursive")
KV_FIELD(Level)
KV_FIELD(Children)
KV_END_STRUCT()

KV_BEGIN_CLASS(UTestSaveGame, "/Script/KVTests")
KV_FIELD(Int)
KV_FIELD(Int64)
KV_FIELD(Float)
KV_FIELD(Double)
KV_FIELD(Bool)
KV_FIELD(Text)
KV_FIELD(Name)
KV_FIELD(Guid)
KV_FIELD(Vector)
KV_FIELD(Rotator)
KV_FIELD(Node)
KV_FIELD(Nodes)
KV_FIELD(Branch)
KV_FIELD(Branches)
KV_FIELD_NOSAVE(Unsaved)
KV_FIELD(Reference)
KV_FIELD(Pointer)
KV_FIELD(References)
KV_END_CLASS()

KV_BEGIN_CLASS(UTestTinySave, "/Script/KVTests")
KV_FIELD(Score)
KV_FIELD(Callsign)
KV_FIELD(Ready)
KV_END_CLASS()

KV_BEGIN_CLASS(UTestHolder, "/Script/KVTests")
KV_FIELD(Held)
KV_FIELD(Many)
KV_FIELD(Branch)
KV_END_CLASS()

KV_BEGIN_CLASS(UTestAbstract, "/Script/KVTests")
KV_END_CLASS()

void UTestHolder::BeginDestroy()
{
	if (DestroyCounter != nullptr)
	{
		++*DestroyCounter;
	}
	Super::BeginDestroy();
}

void RegisterTestSaveTypes()
{
	KVRegisterScriptPackage(TEXT("/Script/KVTests"));
	KVRegisterStructs<FTestLeaf, FTestNode, FTestBranch, FTestEvolveV1, FTestEvolveV2, FTestRecursive>();
	KVRegisterClasses<UTestSaveGame, UTestTinySave, UTestHolder, UTestAbstract>();
}

void FObjectSystemTest::SetUp()
{
	RegisterTestSaveTypes();
}

void FObjectSystemTest::TearDown()
{
	ShutdownObjectSystem();
}

namespace
{
FTestNode MakeNode(int32 Seed)
{
	FTestNode Node;
	Node.Label = Seed % 2 == 0 ? FString(TEXT("Nodo ")) + FString::FromInt(Seed) : FString(TEXT("Caída ñ 名"));
	Node.Tag = FName(FName(TEXT("Node")), Seed + 1);
	Node.Guid = FGuid(0xDEADBEEFu, static_cast<uint32>(Seed), 0u, 0xFFFFFFFFu);
	Node.Location = FVector(-0.0, 1.0e-310, static_cast<double>(Seed) * 100.25);
	Node.Rotation = FRotator(89.9, -179.5, std::numeric_limits<double>::infinity());
	for (int32 Index = 0; Index < Seed % 4; ++Index)
	{
		Node.Leaves.Add(FTestLeaf{Index * 3 - 1, std::numeric_limits<float>::denorm_min() * static_cast<float>(Index)});
	}
	Node.Numbers = {std::numeric_limits<int32>::min(), -1, 0, 1, std::numeric_limits<int32>::max()};
	Node.Wide = {std::numeric_limits<int64>::min(), std::numeric_limits<int64>::max()};
	Node.Floats = {-0.0f, std::numeric_limits<float>::max(), -std::numeric_limits<float>::infinity()};
	Node.Doubles = {std::numeric_limits<double>::lowest(), std::numeric_limits<double>::min(), 0.1};
	Node.Texts = {FString(), FString(TEXT("ASCII")), FString(TEXT("Protección"))};
	Node.Tags = {NAME_None, FName(TEXT("Name_47")), FName(TEXT("Maná_7"))};
	Node.Ids = {FGuid(), FGuid(1, 2, 3, 4)};
	Node.Points = {FVector(1.0, 2.0, 3.0)};
	Node.Turns = {FRotator(0.0, 90.0, 0.0), FRotator(-45.0, 0.0, 12.5)};
	return Node;
}
} // namespace

void FillEveryKind(UTestSaveGame& Object)
{
	Object.Int = std::numeric_limits<int32>::min();
	Object.Int64 = std::numeric_limits<int64>::max();
	Object.Float = std::numeric_limits<float>::denorm_min();
	Object.Double = -std::numeric_limits<double>::infinity();
	Object.Bool = false;
	Object.Text = FString(TEXT("Añadir señal — 名前"));
	Object.Name = FName(TEXT("WireProbe_1026"));
	Object.Guid = FGuid(0x01234567u, 0x89ABCDEFu, 0xFEDCBA98u, 0x76543210u);
	Object.Vector = FVector(-1.0e300, 0.0, 3.5);
	Object.Rotator = FRotator(-0.0, 359.999, 720.0);
	Object.Node = MakeNode(1);
	for (int32 Index = 0; Index < 3; ++Index)
	{
		Object.Nodes.Add(MakeNode(Index + 2));
	}
	Object.Branch.Depth = 2;
	Object.Branch.Nodes.Add(MakeNode(9));
	for (int32 Index = 0; Index < 2; ++Index)
	{
		FTestBranch& Branch = Object.Branches.AddDefaulted_GetRef();
		Branch.Depth = Index + 3;
		Branch.Nodes.Add(MakeNode(Index));
		Branch.Nodes.Add(FTestNode());
	}
	Object.Unsaved = 99;
}
