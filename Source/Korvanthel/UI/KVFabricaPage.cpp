/*
 * Turns the profile's orders, stock and recipes into rows of text and buttons, and carries out
 * what those buttons ask. BuildFabrica lays the page out from top to bottom, and the AKVController
 * handlers below act on the clicks. Buttons capture indices, ids and flags by value, so a click
 * holds nothing that points into the profile. The handlers pass the work to the game instance or
 * game mode and then rebuild the menu, which is how the page comes to show the result.
 */
#include "Korvanthel/UI/KVMenuPages.h"

#include "CoreUObject/WeakObjectPtr.h"
#include "Engine/World.h"
#include "Slate/Button.h"
#include "Slate/HorizontalBox.h"
#include "Slate/TextBlock.h"
#include "Slate/VerticalBox.h"

#include "Korvanthel/Data/KVCatalogue.h"
#include "Korvanthel/Data/KVProfile.h"
#include "Korvanthel/Persistence/KVGameInstance.h"
#include "Korvanthel/UI/KVController.h"
#include "Korvanthel/UI/KVMenuHandlers.h"
#include "Korvanthel/UI/KVEquipoText.h"
#include "Korvanthel/UI/KVUI.h"
#include "Korvanthel/World/KVGameMode.h"

#include <cmath>

namespace
{
using namespace KVUI;

constexpr FLinearColor LaboratoryColour(0.4f, 0.27f, 0.08f, 1.0f);
constexpr int32 FirstSpecialDesign = 25; // the recipe list: the selected slot's base design, then 25 onwards
constexpr float OrderRowGap = 5.0f;
constexpr float RefreshGap = 8.0f;
constexpr float LaboratoryGap = 4.0f;
constexpr float RecipeButtonsGap = 3.0f;
constexpr float RecipeButtonSideGap = 8.0f;
constexpr double LaboratoryClockStepSeconds = 300.0;
constexpr double MaxHmsSeconds = 1.0e15; // far beyond any real order; keeps the integer conversion defined

void AddOrderRows(const FKVMenuPageContext& Context, const UKVProfile& Profile)
{
	// The clock is read once, so all rows are judged at the same instant.
	const double Now = Context.GameInstance.GetProfileClock();
	// Shown counts drawn rows for the spacing, while Index stays the position in Orders that the
	// click handler expects. Delivered and cancelled orders advance only Index.
	int32 Shown = 0;
	for (int32 Index = 0; Index < Profile.Orders.Num(); ++Index)
	{
		const FKVOrder& Order = Profile.Orders[Index];
		if (Order.Delivered || Order.Cancelled)
		{
			continue;
		}
		// bReady picks the label and is also captured by the button, so a click asks for what the
		// button said even if the order has finished since. Rebuilding the page evaluates it
		// again.
		const bool bReady = Now >= Order.EndUtc;
		const FString Text = FString(Order.UpgradePiece.IsValid() ? TEXT("KIT ") : TEXT("")) + DesignName(Order.Design)
			+ TEXT("  |  ") + (bReady ? FString(TEXT("LISTA PARA ENTREGAR")) : FormatHMS(Order.EndUtc - Now));
		// Copied because the lambda outlives this loop, and a reference into Orders could dangle
		// once the array changes.
		const FGuid OrderId = Order.Id;
		const TSharedRef<SHorizontalBox> Row = SNew(SHorizontalBox);
		const TSharedRef<SWidget> Label = MakeText(Text, 13, bReady ? Palette::Heading : Palette::Amber);
		Row->AddSlot().FillWidth(1.0f)[Label];
		Row->AddSlot().AutoWidth()[MakeButton(
			FString(bReady ? TEXT("Recoger / instalar") : TEXT("Cancelar / devolver coste")),
			OnController(Context.Controller,
				[Index, bReady, OrderId](AKVController& Live) { Live.OnOrderActionClicked(Index, bReady, OrderId); }),
			Palette::Button)];
		Context.Body->AddSlot().AutoHeight().Padding(GapBeforeVertical(Shown++, OrderRowGap))[Row];
	}
}

// Design must be a valid index into GetPieceDesigns, since it is used unchecked here; BuildFabrica
// tests the slot's design and bounds its loop by the table's size.
void AddRecipe(const FKVMenuPageContext& Context, const UKVProfile& Profile, int32 Design)
{
	const FKVPieceDesign& Piece = GetPieceDesigns()[Design];
	const bool bKnown = Profile.Recipes.Contains(Design);
	const TSharedRef<SVerticalBox>& Body = Context.Body;
	AddTextRow(Body,
		FString::Printf(TEXT("%s  [%s]  %s"), *Piece.Name, bKnown ? TEXT("CONOCIDA") : TEXT("BLOQUEADA"),
			*FormatHMS(Piece.BuildSeconds)),
		14, bKnown ? Palette::Heading : Palette::Muted);
	AddTextRow(Body, FormatMaterialList(Piece.Cost), 12, Palette::Muted);

	const TSharedRef<SHorizontalBox> Buttons = SNew(SHorizontalBox);
	Buttons->AddSlot().AutoWidth()[MakeButton(FString(TEXT("Fabricar")),
		OnController(Context.Controller, [Design](AKVController& Live) { Live.OnCraftClicked(Design); }),
		Palette::Button)];
	Buttons->AddSlot().AutoWidth().Padding(RecipeButtonSideGap,
		0.0f)[MakeButton(FString(TEXT("Reciclar pieza no equipada")),
		OnController(Context.Controller, [Design](AKVController& Live) { Live.OnRecyclePieceClicked(Design); }),
		Palette::Button)];
	// Only a known recipe offers the trial. The craft and recycle buttons are drawn for locked
	// recipes too, and their handlers forward the design without consulting Recipes.
	if (bKnown)
	{
		Buttons->AddSlot().AutoWidth().Padding(RecipeButtonSideGap,
			0.0f)[MakeButton(FString(TEXT("Probar sin fabricar")),
			OnController(Context.Controller, [Design](AKVController& Live) { Live.OnTryDesignClicked(Design); }),
			Palette::Button)];
	}
	Body->AddSlot().AutoHeight().Padding(0.0f, RecipeButtonsGap, 0.0f, 0.0f)[Buttons];

	const TArray<FString>& ResourceNames = GetResourceNames();
	TArray<FString> Missing;
	for (int32 Resource = 0; Resource < ResourceNames.Num(); ++Resource)
	{
		// A stock or cost array shorter than the name table counts as 0 for the absent entries.
		// With 3 in stock and a cost of 10, the entry lists the shortfall, 7.
		const int32 Have = Profile.Resources.IsValidIndex(Resource) ? Profile.Resources[Resource] : 0;
		const int32 Need = Piece.Cost.IsValidIndex(Resource) ? Piece.Cost[Resource] : 0;
		if (Have < Need)
		{
			Missing.Add(FString::Printf(TEXT("%s %d"), *ResourceNames[Resource], Need - Have));
		}
	}
	if (Missing.IsEmpty())
	{
		AddTextRow(Body, TEXT("Materiales completos; el tiempo empieza al ordenar."), 12, Palette::Heading);
	}
	else
	{
		FString Joined;
		for (int32 Index = 0; Index < Missing.Num(); ++Index)
		{
			Joined += (Index > 0 ? TEXT(" | ") : TEXT("")) + Missing[Index];
		}
		AddTextRow(Body, FString(TEXT("FALTAN: ")) + Joined, 12, Palette::Muted);
	}
	if (!bKnown)
	{
		// Tier 1 and above share one unlock text. Lower tiers name their family, and a family
		// index outside the table adds no hint at all.
		if (Piece.Tier >= 1)
		{
			AddTextRow(Body, TEXT("Desbloqueo: primera extraccion y familia T0 conocida."), 12, Palette::Muted);
		}
		else if (GetFamilyNames().IsValidIndex(Piece.Family))
		{
			AddTextRow(Body, FString(TEXT("Desbloqueo: extraer tras ")) + GetFamilyNames()[Piece.Family], 12,
				Palette::Muted);
		}
	}
}
} // namespace

// Rounds up, so an order with 0.2 s left shows 00:00:01 and zero appears only when no time
// remains.
FString KVUI::FormatHMS(double Seconds)
{
	double Rounded = std::ceil(Seconds);
	// Written as a negated test so that NaN, which fails every comparison, ends up as 0 together
	// with negative times.
	if (!(Rounded > 0.0))
	{
		Rounded = 0.0;
	}
	// The cap must come before the cast, because converting a double outside the integer's range
	// is undefined; it catches infinity too.
	if (Rounded > MaxHmsSeconds)
	{
		Rounded = MaxHmsSeconds;
	}
	const long long Whole = static_cast<long long>(Rounded);
	// For 3725 s: 3725 / 3600 = 1 hour, 62 - 60 = 2 minutes and 5 seconds, giving 01:02:05. Hours
	// do not wrap at a day, so 90000 s gives 25:00:00.
	return FString::Printf(TEXT("%02lld:%02lld:%02lld"), Whole / 3600, Whole / 60 - (Whole / 3600) * 60, Whole % 60);
}

void KVMenuPages::BuildFabrica(const FKVMenuPageContext& Context)
{
	if (Context.Profile == nullptr)
	{
		return;
	}
	const UKVProfile& Profile = *Context.Profile;
	const TSharedRef<SVerticalBox>& Body = Context.Body;
	AddTextRow(Body, FString(TEXT("ALMACEN: ")) + FormatMaterialList(Profile.Resources), 14, Palette::Heading);
	AddTextRow(Body,
		TEXT("Tiempos reales: 5 / 10 / 20 / 30 min maximo. Ordenes diferentes en paralelo, incluso con el juego "
			 "cerrado. Entrega solo en base."),
		13, Palette::Muted);
	AddTextRow(Body,
		TEXT("T1: tras tu primera extraccion se abren las mejoras de familias conocidas. Fabricar nueva (30 min) o kit "
			 "para tu favorita (20 min): misma potencia."),
		12, Palette::Muted);
	AddOrderRows(Context, Profile);
	Body->AddSlot().AutoHeight().Padding(0.0f, RefreshGap, 0.0f,
		0.0f)[MakeButton(FString(TEXT("ACTUALIZAR RELOJ Y ORDENES")),
		OnController(Context.Controller, [](AKVController& Live) { Live.OnRefreshOrdersClicked(); }), Palette::Button)];
	if (Context.GameInstance.bQaProfile)
	{
		Body->AddSlot().AutoHeight().Padding(0.0f, LaboratoryGap, 0.0f,
			0.0f)[MakeButton(FString(TEXT("SOLO LABORATORIO: adelantar reloj 5 min")),
			OnController(Context.Controller, [](AKVController& Live) { Live.OnAdvanceClockClicked(); }),
			LaboratoryColour)];
	}
	AddTextRow(Body,
		TEXT("RECETAS  |  las familias completadas y extraidas desbloquean estilos; no se regalan piezas."), 15,
		Palette::Text);
	const TArray<FKVPieceDesign>& Designs = GetPieceDesigns();
	// The slot number doubles as the index of its base design. A selection outside the table just
	// leaves that recipe out.
	if (Designs.IsValidIndex(Context.GameInstance.SelectedSlot))
	{
		AddRecipe(Context, Profile, Context.GameInstance.SelectedSlot);
	}
	for (int32 Design = FirstSpecialDesign; Design < Designs.Num(); ++Design)
	{
		AddRecipe(Context, Profile, Design);
	}
}

// The handlers ------------------------------------------------------------------------------------------------------

void AKVController::OnOrderActionClicked(int32 Index, bool bReady, const FGuid& OrderId)
{
	UKVGameInstance* GameInstance = Cast<UKVGameInstance>(GetGameInstance());
	if (GameInstance != nullptr && GameInstance->Profile != nullptr)
	{
		// The order the row showed, even when others were added or moved since the page was built.
		const TArray<FKVOrder>& Orders = GameInstance->Profile->Orders;
		// The index is only a shortcut and the id decides. If the order shown at 3 has moved to 2,
		// the id test fails at 3 and the search finds it at 2; if it is gone, nothing is collected
		// or cancelled and the menu is still rebuilt.
		int32 Current = Orders.IsValidIndex(Index) && Orders[Index].Id == OrderId ? Index : INDEX_NONE;
		if (Current == INDEX_NONE)
		{
			Current = Orders.IndexOfByPredicate([&OrderId](const FKVOrder& Order) { return Order.Id == OrderId; });
		}
		if (Current != INDEX_NONE)
		{
			if (bReady)
			{
				(void)GameInstance->CollectOrder(Current);
				// Collecting can install a kit on an existing piece, so the build is applied
				// again. The condition is whether the profile can be modified, not what
				// CollectOrder returned.
				if (GameInstance->CanModifyProfile())
				{
					ReapplyBuildInBase();
				}
			}
			else
			{
				(void)GameInstance->CancelOrder(Current);
			}
		}
	}
	RebuildMenu();
}

void AKVController::OnRefreshOrdersClicked()
{
	// Rebuilding is the whole refresh: AddOrderRows reads the clock again and works out which
	// orders are ready.
	RebuildMenu();
}

void AKVController::OnAdvanceClockClicked()
{
	UKVGameInstance* GameInstance = Cast<UKVGameInstance>(GetGameInstance());
	if (GameInstance != nullptr && GameInstance->CanModifyProfile())
	{
		UKVProfile& Profile = *GameInstance->Profile;
		// Both clock fields are remembered before the step, so a failed save can put them back as
		// a pair.
		const double PreviousOffset = Profile.QaClockOffset;
		const double PreviousMaxObserved = Profile.MaxObservedUtc;
		Profile.QaClockOffset += LaboratoryClockStepSeconds;
		// A failed critical save blocks saving: the page must not show a clock the disk does not hold.
		if (!GameInstance->SaveProfile(true))
		{
			Profile.QaClockOffset = PreviousOffset;
			Profile.MaxObservedUtc = PreviousMaxObserved;
		}
	}
	RebuildMenu();
}

void AKVController::OnCraftClicked(int32 Design)
{
	if (UKVGameInstance* GameInstance = Cast<UKVGameInstance>(GetGameInstance()))
	{
		(void)GameInstance->StartCraft(Design);
	}
	RebuildMenu();
}

void AKVController::OnRecyclePieceClicked(int32 Design)
{
	if (UKVGameInstance* GameInstance = Cast<UKVGameInstance>(GetGameInstance()))
	{
		(void)GameInstance->RecyclePiece(Design);
	}
	RebuildMenu();
}

void AKVController::OnTryDesignClicked(int32 Design)
{
	const UWorld* World = GetWorld();
	AKVGameMode* GameMode = World != nullptr ? Cast<AKVGameMode>(World->GetAuthGameMode()) : nullptr;
	// The null test comes first, so StartExpedition is called only on a real game mode. The menu
	// is rebuilt only when the trial did not start.
	if (GameMode == nullptr || !GameMode->StartExpedition(true, Design))
	{
		RebuildMenu();
	}
}
