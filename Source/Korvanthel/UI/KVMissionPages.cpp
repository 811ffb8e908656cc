/*
 * Lays out the mission side of the menu from the profile's run and carries out what its buttons
 * ask. A builder reads the context once and appends rows from top to bottom, so call order is
 * screen order. Buttons reach the controller's handlers later, when the tree may already be gone,
 * so the handlers look up the game instance and game mode afresh and test both for null. Menu
 * choices live on the game instance and the contract seed on the game mode, which is why they
 * survive a rebuild. Handlers that change a shown choice rebuild the menu; those that start,
 * resume or end a run leave the next step to the game mode.
 */
#include "Korvanthel/UI/KVMenuPages.h"

#include "Core/PlatformTime.h"
#include "CoreUObject/WeakObjectPtr.h"
#include "Engine/World.h"
#include "Slate/Button.h"
#include "Slate/HorizontalBox.h"
#include "Slate/VerticalBox.h"

#include "Korvanthel/Data/KVCatalogue.h"
#include "Korvanthel/Data/KVProfile.h"
#include "Korvanthel/Persistence/KVGameInstance.h"
#include "Korvanthel/UI/KVController.h"
#include "Korvanthel/UI/KVMenuHandlers.h"
#include "Korvanthel/UI/KVUI.h"
#include "Korvanthel/World/KVGameMode.h"
#include "Korvanthel/World/KVObjectivePlan.h"
#include "Korvanthel/World/KVRelayTexts.h"

namespace
{
using namespace KVUI;

constexpr int32 ObjectivesPerRun = 3;              // MISION's and INFORME's objective counts never pass it
// The mask and the + 1 at both draws give seeds from 1 to 1073741824. That fits a positive int32
// and cannot be 0, the value AddContractRows reads as "no seed drawn yet".
constexpr uint64 ContractSeedMask = 0x3FFFFFFFull; // the low 30 bits of the performance counter
constexpr int32 PriorityCycleCount = 6;            // objective families
constexpr int32 GuaranteedModCycleCount = 12;      // mod designs
// Has to equal the number of entries in TrialSceneNames, because FixedName answers "sin datos" for
// an index of 3 or more.
constexpr int32 TrialSceneCycleCount = 3;
// Tied in the same way to RouteVariantNames.
constexpr int32 RouteVariantCount = 3;
constexpr float ContractOptionGap = 8.0f; // padding around the guaranteed-mod button of the option row

// The position is the meaning: the RouteVariant preference is saved as an index into this table,
// so reordering the entries would put another name on a choice already stored.
const TCHAR* const RouteVariantNames[] = {TEXT("CLASICA / referencia"), TEXT("EXPERIMENTAL 1 / pasarela cubierta"),
	TEXT("EXPERIMENTAL 2 / cauce abierto")};
const TCHAR* const TrialSceneNames[] = {TEXT("Alineacion / precision y penetracion"),
	TEXT("Grupo cercano / abanico y area"), TEXT("Presion movil / frenado y remate")};

FString FamilyName(int32 Family)
{
	// The range check is left to CatalogueName. AddContractRows relies on it when it passes -1 for
	// a family the plan does not hold.
	return CatalogueName(GetFamilyNames(), Family);
}

FString ModName(int32 Kind)
{
	// The index is checked before use, so a Kind of -1 or one equal to the number of designs gives
	// "sin datos" instead of reading outside the array.
	const TArray<FKVModDesign>& Mods = GetModDesigns();
	return Mods.IsValidIndex(Kind) ? Mods[Kind].Name : FString(TEXT("sin datos"));
}

// The design's name when PreviewDesign names a piece design, else empty.
FString PreviewDesignName(int32 Design)
{
	// The empty result doubles as the sign that nothing is on loan: both callers test IsEmpty and
	// skip their loan row.
	const TArray<FKVPieceDesign>& Designs = GetPieceDesigns();
	return Designs.IsValidIndex(Design) ? Designs[Design].Name : FString();
}

bool HasRunId(const FKVRun& Run)
{
	// Asks for the id and not for Run.Active, so a run that has ended but still carries its id
	// keeps its report.
	return Run.Id.IsValid();
}

bool IsTraining(const FKVRun& Run)
{
	// Both conditions are needed: a Lab run with a negative TrialScene gets the ordinary
	// expedition rows, with loot and a confirmed abandon.
	return Run.Lab && Run.TrialScene >= 0;
}

int32 AtMostObjectives(int32 Value)
{
	// Caps from above only. With all three objectives done, Stage is 3 and the "current objective"
	// figure would be 4; this shows 3. A negative value passes through unchanged.
	return Value < ObjectivesPerRun ? Value : ObjectivesPerRun;
}

// A bound action on the controller, safe after the controller is gone.
TFunction<void()> OpenPage(AKVController& Controller, const TCHAR* Page)
{
	// The name is copied into a string the lambda owns, because the click comes long after the
	// caller's pointer was handed in.
	const FString Name(Page);
	return OnController(Controller, [Name](AKVController& Live) { Live.OnOpenPageClicked(Name); });
}

// Rows for a run that is active, whether the player is out in the field or back in the base. A
// trial shows its loan, repeat and end buttons; an expedition shows its progress and pending loot.
// The continue and suspend buttons are common to both.
void AddActiveRunRows(const FKVMenuPageContext& Context, const FKVRun& Run)
{
	AKVController& Controller = Context.Controller;
	const TSharedRef<SVerticalBox>& Body = Context.Body;
	const bool bTraining = IsTraining(Run);
	const bool bInBase = Context.GameMode.bInBase;
	if (HasRelayObjective(Run))
	{
		AddButtonRow(Body, TEXT("CUENCA / releer contexto e indicios"), OpenPage(Controller, TEXT("CUENCA")), 4.0f);
	}
	if (bTraining)
	{
		AddTextRow(Body, TEXT("ENSAYO FIJO SIN RECOMPENSAS. No cambia tu arsenal ni acelera fabricaciones."), 16,
			Palette::Heading);
		const FString Loaned = PreviewDesignName(Run.PreviewDesign);
		if (!Loaned.IsEmpty())
		{
			AddTextRow(Body, FString(TEXT("PIEZA PRESTADA SOLO PARA ESTA PRUEBA: ")) + Loaned, 14, Palette::Amber);
		}
		AddButtonRow(Body, TEXT("REPETIR MISMA ESCENA / reinicia solo el ensayo"),
			OnController(Controller, [](AKVController& Live) { Live.OnRepeatTrialClicked(); }), 5.0f);
		AddButtonRow(Body, TEXT("VOLVER A BASE / terminar ensayo"),
			OnController(Controller, [](AKVController& Live) { Live.OnAbandonRunClicked(); }), 5.0f);
	}
	else
	{
		AddTextRow(Body,
			bInBase ? FString(TEXT("EXPEDICION PENDIENTE: equipo bloqueado hasta retomarla o abandonarla."))
					: FString(TEXT("EXPEDICION EN CURSO: el robot no cambia durante la salida.")),
			16, Palette::Amber);
		// Elapsed is in seconds, so 90 shows as 1.5 min. Stage counts from zero here and gets + 1
		// to name the objective being worked on: Stage 1 reads "Objetivo 2 / 3".
		AddTextRow(Body,
			FString::Printf(TEXT("Semilla %d  |  %d sectores  |  %.1f min  |  Objetivo %d / 3"), Run.Seed,
				Run.Chunks.Num(), static_cast<double>(Run.Elapsed / 60.0f), AtMostObjectives(Run.Stage + 1)),
			13, Palette::Text);
		AddTextRow(Body, FString(TEXT("BOTIN PENDIENTE: ")) + FormatMaterialList(Run.Loot), 13, Palette::Text);
	}
	// The trial test comes first, so a trial looked at from the base still reads SEGUIR ENSAYO.
	// The label is all that differs: one handler serves the three cases and checks bInBase again
	// at the click.
	const TCHAR* Continue = bTraining ? TEXT("SEGUIR ENSAYO")
		: bInBase                     ? TEXT("RETOMAR EXPEDICION")
									  : TEXT("VOLVER AL COMBATE");
	AddButtonRow(Body, Continue, OnController(Controller, [](AKVController& Live) { Live.OnContinueRunClicked(); }),
		6.0f);
	AddButtonRow(Body, TEXT("SUSPENDER Y SALIR  /  conserva esta expedicion"),
		OnController(Controller, [](AKVController& Live) { Live.OnSuspendAndQuitClicked(); }), 5.0f);
	// A trial earns nothing, so its return button above calls OnAbandonRunClicked directly. An
	// expedition has loot to lose and goes through the ABANDONAR page first.
	if (!bTraining)
	{
		AddButtonRow(Body, TEXT("ABANDONAR: perder botin pendiente (confirmacion siguiente)"),
			OnController(Controller, [](AKVController& Live) { Live.OnAbandonPageClicked(); }), 5.0f, Palette::Abandon);
	}
}

// Rows for choosing the next run, used while no run is active. The plan is worked out before the
// first row, since its families decide both the contract line and whether the relay briefing
// appears.
void AddContractRows(const FKVMenuPageContext& Context)
{
	AKVController& Controller = Context.Controller;
	const TSharedRef<SVerticalBox>& Body = Context.Body;
	UKVGameInstance& GameInstance = Context.GameInstance;
	AKVGameMode& GameMode = Context.GameMode;
	// Building the page has this one side effect. The seed is drawn the first time and then kept,
	// so going to another page and back shows the same contract until OnNewContractClicked
	// replaces it.
	if (GameMode.ContractSeed == 0)
	{
		GameMode.ContractSeed = static_cast<int32>(FPlatformTime::Cycles64() & ContractSeedMask) + 1;
	}
	// The very draws deployment makes, so the offer names what deploying generates.
	const FKVContractPlan Plan = PlanContract(GameMode.ContractSeed, GameInstance.PriorityObjectiveCycle);
	FString Families[KVObjectivePlan::FamiliesPerPlan];
	bool bControl = false;
	// The contract line reads entries 0 to 2, so FamiliesPerPlan may not drop below three. A plan
	// that comes back shorter is padded with the name for family -1, and bControl stays true once
	// one family matches.
	for (int32 Index = 0; Index < KVObjectivePlan::FamiliesPerPlan; ++Index)
	{
		const int32 Family = Plan.Families.IsValidIndex(Index) ? Plan.Families[Index] : -1;
		Families[Index] = FamilyName(Family);
		bControl = bControl || Family == EKVObjectiveFamily::Control;
	}

	AddTextRow(Body, TEXT("CUENCA DE LOS RELES"), 18, Palette::Heading);
	AddTextRow(Body,
		TEXT("Bosque industrial frio. Rutas abiertas y cubiertas, rampas entre tres alturas. Tres objetivos distintos, "
			 "guardian y extraccion de 10 s."),
		13, Palette::Text);
	AddTextRow(Body,
		FString::Printf(TEXT("CONTRATO %d: %s -> %s -> %s -> Guardian -> Extraccion"), GameMode.ContractSeed,
			*Families[0], *Families[1], *Families[2]),
		14, Palette::Amber);
	if (bControl)
	{
		AddWrappedTextRow(Body, GetRouteBriefingText(), 13, Palette::Text);
		AddButtonRow(Body, TEXT("CUENCA / releer contexto e indicios"), OpenPage(Controller, TEXT("CUENCA")), 4.0f);
	}
	// Hazards is a bit mask, so both extras can hold at once: with the two bits set the line reads
	// "frio + barro + interferencia". Cold is printed whatever the mask says.
	const bool bMud = (Plan.Hazards & EKVHazard::Mud) != 0;
	const bool bInterference = (Plan.Hazards & EKVHazard::Interference) != 0;
	AddTextRow(Body,
		FString::Printf(
			TEXT("Peligros: frio%s%s. Cinco arquetipos y guardian de Tierra. Afinidades suaves, sin elemento "
				 "obligatorio."),
			bMud ? TEXT(" + barro") : TEXT(""), bInterference ? TEXT(" + interferencia") : TEXT("")),
		13, Palette::Muted);

	// Both buttons share the row equally and show the value in force now; a click moves to the
	// next value and the rebuild redraws the label.
	const TSharedRef<SHorizontalBox> Options = SNew(SHorizontalBox);
	Options->AddSlot().FillWidth(
		1.0f)[MakeButton(FString(TEXT("Priorizar objetivo: ")) + FamilyName(GameInstance.PriorityObjectiveCycle),
		OnController(Controller, [](AKVController& Live) { Live.OnPriorityClicked(); }), Palette::Button)];
	Options->AddSlot().FillWidth(1.0f).Padding(ContractOptionGap,
		0.0f)[MakeButton(FString(TEXT("Mod garantizado: ")) + ModName(GameInstance.GuaranteedModCycle),
		OnController(Controller, [](AKVController& Live) { Live.OnGuaranteedModClicked(); }), Palette::Button)];
	Body->AddSlot().AutoHeight().Padding(0.0f, 8.0f)[Options];

	AddButtonRow(Body, TEXT("OTRO CONTRATO  /  sin coste"),
		OnController(Controller, [](AKVController& Live) { Live.OnNewContractClicked(); }), 4.0f);
	AddTextRow(Body,
		TEXT("El mod elegido se gana al primer objetivo y solo llega al arsenal al extraer. No modifica el robot "
			 "durante "
			 "la expedicion."),
		12, Palette::Muted);
	// The argument is bTraining: false starts a real expedition, while the CAMPO DE PRUEBA button
	// further down passes true to the same handler.
	AddButtonRow(Body, TEXT("SALIR DE EXPEDICION"),
		OnController(Controller, [](AKVController& Live) { Live.OnDeployClicked(false); }), 6.0f, Palette::Deploy);
	AddButtonRow(Body,
		FString(TEXT("Ruta nueva: ")) + FixedName(RouteVariantNames, GameInstance.Preferences.RouteVariant),
		OnController(Controller, [](AKVController& Live) { Live.OnRouteVariantClicked(); }), 4.0f);
	AddButtonRow(Body,
		GameInstance.Preferences.TechnicalSamples ? TEXT("Muestra tecnica: SI / propuesta visual y sonora")
												  : TEXT("Muestra tecnica: NO / presentacion de referencia"),
		OnController(Controller, [](AKVController& Live) { Live.OnTechnicalSamplesClicked(); }), 4.0f);
	AddTextRow(Body,
		TEXT("Las dos rutas y las muestras son propuestas reversibles, pendientes de aceptacion humana. Solo afectan "
			 "expediciones nuevas."),
		12, Palette::Muted);
	AddButtonRow(Body, FString(TEXT("Escena fija: ")) + FixedName(TrialSceneNames, GameInstance.TrialSceneCycle),
		OnController(Controller, [](AKVController& Live) { Live.OnTrialSceneClicked(); }), 6.0f);
	AddButtonRow(Body, TEXT("CAMPO DE PRUEBA  /  escena repetible, sin recompensas"),
		OnController(Controller, [](AKVController& Live) { Live.OnDeployClicked(true); }), 6.0f);
	AddTextRow(Body,
		TEXT("Meta de ritmo: 20-25 min; debe comprobarse jugando, no es un temporizador de fracaso. El jefe no exige "
			 "una "
			 "pieza especial."),
		12, Palette::Muted);
	// Closing the menu leaves the player walking about the base, so the offer makes sense only
	// while bInBase is set.
	if (GameMode.bInBase)
	{
		AddButtonRow(Body, TEXT("RECORRER LA BASE Y COMPROBAR ESCALA"),
			OnController(Controller, [](AKVController& Live) { Live.OnCloseMenuClicked(); }), 5.0f);
	}
}
} // namespace

// Without a profile the page stays empty, with no quit button either. Otherwise Run.Active picks
// between the rows of the current run and the rows of the next contract, and the store line
// follows in both cases.
void KVMenuPages::BuildMision(const FKVMenuPageContext& Context)
{
	if (Context.Profile == nullptr)
	{
		return;
	}
	const FKVRun& Run = Context.Profile->Run;
	if (HasRunId(Run))
	{
		AddButtonRow(Context.Body, TEXT("INFORME / resultado de la expedición"),
			OpenPage(Context.Controller, TEXT("INFORME")), 4.0f);
	}
	if (Run.Active)
	{
		AddActiveRunRows(Context, Run);
	}
	else
	{
		AddContractRows(Context);
	}
	AddTextRow(Context.Body, FString(TEXT("ALMACEN: ")) + FormatMaterialList(Context.Profile->Resources), 13,
		Palette::Heading);
	// An active run already has its own quit button, which saves the run. This one covers the
	// other case and saves the profile, so the page never shows two ways to quit.
	if (!Run.Active)
	{
		AddButtonRow(Context.Body, TEXT("GUARDAR Y SALIR"),
			OnController(Context.Controller, [](AKVController& Live) { Live.OnSaveAndQuitClicked(); }), 8.0f);
	}
}

// Can be read at any time: the briefing and the inscriptions need no profile, and the progress and
// instruction rows join them only for an active run.
void KVMenuPages::BuildCuenca(const FKVMenuPageContext& Context)
{
	const TSharedRef<SVerticalBox>& Body = Context.Body;
	AddWrappedTextRow(Body, GetRouteBriefingText(), 16, Palette::Heading);
	if (Context.Profile != nullptr && Context.bRunActive)
	{
		AddWrappedTextRow(Body, FormatRelayProgressLine(Context.Profile->Run), 14, Palette::Amber);
		AddWrappedTextRow(Body, Context.GameMode.GetObjectiveInstruction(), 14, Palette::Text);
	}
	for (int32 Index = 0; Index < 3; ++Index)
	{
		AddWrappedTextRow(Body, GetRouteInscriptionText(Index), 14, Palette::Text);
	}
	AddWrappedTextRow(Body,
		TEXT("MUESTRA OPCIONAL: placa ámbar, junta reforzada y desgaste junto al relé. Se activan con la muestra "
			 "técnica "
			 "para expediciones nuevas; no añaden una interacción ni cambian colisiones."),
		13, Palette::Muted);
	AddButtonRow(Body, TEXT("HERENCIA / Maná y notas de adaptación"), OpenPage(Context.Controller, TEXT("HERENCIA")),
		8.0f);
	AddButtonRow(Body, TEXT("VOLVER A MISIÓN"), OpenPage(Context.Controller, TEXT("MISION")), 8.0f);
}

// Fixed text that reads nothing from the profile or the run. It is reached from CUENCA and leads
// back there, not to MISION.
void KVMenuPages::BuildHerencia(const FKVMenuPageContext& Context)
{
	const TSharedRef<SVerticalBox>& Body = Context.Body;
	AddWrappedTextRow(Body, TEXT("HERENCIA Y NOTAS DE ADAPTACIÓN / consulta opcional"), 18, Palette::Heading);
	AddWrappedTextRow(Body,
		TEXT(
			"Soldados: articulaciones y cabeza regular oscura. Las formas del Maná son una superficie pétrea o una "
			"esfera de agua. El Coloso es del elemento Tierra y de la familia \"Corazón de talud\": conserva su propia "
			"identidad y las mismas ventanas del núcleo."),
		14, Palette::Text);
	AddWrappedTextRow(Body,
		TEXT("HERENCIA: la Cuenca está en el mismo escenario, unos 60 000 años después. El Maná es una sola energía y "
			 "las impresiones materiales no son una persona. La reactivación técnica de los T0 no demuestra un regreso "
			 "humano."),
		14, Palette::Text);
	AddWrappedTextRow(Body,
		TEXT(
			"HIPÓTESIS DE ADAPTACIÓN: soporte mineral del relé, organización en bastidor y conductores, activación por "
			"la captura existente, efecto visible en su indicador. Es solo una lectura: no añade potencia, recursos ni "
			"reglas. Quién hizo los T0, su autonomía y su tecnología siguen siendo propuestas; \"Talleres de la "
			"Cuenca\" es un nombre de trabajo."),
		13, Palette::Muted);
	AddButtonRow(Body, TEXT("VOLVER A CUENCA"), OpenPage(Context.Controller, TEXT("CUENCA")), 8.0f);
}

void KVMenuPages::BuildInforme(const FKVMenuPageContext& Context)
{
	const TSharedRef<SVerticalBox>& Body = Context.Body;
	UKVGameInstance& GameInstance = Context.GameInstance;
	AddWrappedTextRow(Body, TEXT("INFORME DE EXPEDICIÓN"), 18, Palette::Heading);
	AddWrappedTextRow(Body, GameInstance.GetExpeditionSummaryText(), 16, Palette::Text);
	if (Context.Profile != nullptr)
	{
		const FKVRun& Run = Context.Profile->Run;
		if (HasRunId(Run))
		{
			// Stage is used without the + 1 of the active page because the report counts finished
			// objectives: the same Stage 2 reads "2/3" here and "3 / 3" there.
			AddWrappedTextRow(Body,
				FString::Printf(TEXT("Semilla %d | objetivo %d/3 | Coloso %s"), Run.Seed, AtMostObjectives(Run.Stage),
					Run.BossDead ? TEXT("vencido") : TEXT("sin vencer")),
				14, Palette::Muted);
			// The deposit is called confirmed only when the run is over, ended by extraction and
			// saving is not blocked. With bSaveBlocked set, the loot may exist in memory alone and
			// the row would promise too much.
			if (!GameInstance.bSaveBlocked && !Run.Active
				&& Run.Resolution.Equals(TEXT("EXTRACTED"), ESearchCase::IgnoreCase))
			{
				AddWrappedTextRow(Body, FString(TEXT("DEPÓSITO CONFIRMADO: ")) + FormatMaterialList(Run.Loot), 14,
					Palette::Heading);
			}
		}
		if (Run.Active && !Context.GameMode.bInBase)
		{
			AddWrappedTextRow(Body, Context.GameMode.GetObjectiveInstruction(), 14, Palette::Amber);
		}
	}
	AddButtonRow(Body, TEXT("VOLVER A MISIÓN"), OpenPage(Context.Controller, TEXT("MISION")), 8.0f);
}

// Reads the live instruction from the game mode, which applies out in the field; in the base the
// page asks the player to resume first. VOLVER closes the menu, unlike the other pages, which go
// back to one.
void KVMenuPages::BuildObjetivo(const FKVMenuPageContext& Context)
{
	const TSharedRef<SVerticalBox>& Body = Context.Body;
	AKVGameMode& GameMode = Context.GameMode;
	AddTextRow(Body,
		GameMode.bInBase ? FString(TEXT("Retoma una expedicion para consultar su objetivo."))
						 : GameMode.GetObjectiveInstruction(),
		18, Palette::Heading);
	if (!GameMode.bInBase)
	{
		AddTextRow(Body, FString(TEXT("DESTINO: ")) + GameMode.GetHeightReadout() + TEXT(" / cuadro grande del mapa"),
			15, Palette::Amber);
		AddTextRow(Body,
			TEXT("Al cambiar de etapa, rele, oleada, carga o senales, el detalle aparece ocho segundos. ESC permite "
				 "consultarlo con la accion pausada."),
			13, Palette::Muted);
		// A trial is played for its figures, so its running counters are shown here; an ordinary
		// expedition leaves them out.
		if (Context.Profile != nullptr && IsTraining(Context.Profile->Run))
		{
			const FKVRun& Run = Context.Profile->Run;
			AddTextRow(Body,
				FString::Printf(
					TEXT("ENSAYO SIN RECOMPENSAS | %.1f s | descargas %d | bloqueos %d | remates %d | dano %.1f"),
					static_cast<double>(Run.Elapsed), Run.ShotsFired, Run.HeatLocks, Run.MeleeKills,
					static_cast<double>(Run.DamageTaken)),
				14, Palette::Text);
			const FString Loaned = PreviewDesignName(Run.PreviewDesign);
			if (!Loaned.IsEmpty())
			{
				AddTextRow(Body, FString(TEXT("PRESTAMO: ")) + Loaned, 14, Palette::Amber);
			}
		}
	}
	AddButtonRow(Body, TEXT("VOLVER"),
		OnController(Context.Controller, [](AKVController& Live) { Live.OnCloseMenuClicked(); }), 8.0f);
}

// The confirmation step for a real expedition. Nothing is lost by opening the page: the run ends
// only with the first button, and CANCELAR goes back to MISION.
void KVMenuPages::BuildAbandonar(const FKVMenuPageContext& Context)
{
	const TSharedRef<SVerticalBox>& Body = Context.Body;
	AddTextRow(Body, TEXT("Perderas recursos y mods de esta expedicion, no tus piezas, mods permanentes ni almacen."),
		17, Palette::Amber);
	AddButtonRow(Body, TEXT("CONFIRMAR ABANDONO"),
		OnController(Context.Controller, [](AKVController& Live) { Live.OnAbandonRunClicked(); }), 0.0f,
		Palette::ConfirmLoss);
	AddButtonRow(Body, TEXT("CANCELAR"), OpenPage(Context.Controller, TEXT("MISION")), 8.0f);
}

// The handlers ------------------------------------------------------------------------------------------------------

namespace
{
// Null when the game instance is of another class, so callers test the result before use.
UKVGameInstance* FindInstance(const AKVController& Controller)
{
	return Cast<UKVGameInstance>(Controller.GetGameInstance());
}

// Null without a world or with another kind of game mode. In Unreal the game mode exists only on
// the authority, so callers treat null as a normal answer.
AKVGameMode* FindGameMode(const AKVController& Controller)
{
	const UWorld* World = Controller.GetWorld();
	return World != nullptr ? Cast<AKVGameMode>(World->GetAuthGameMode()) : nullptr;
}
} // namespace

void AKVController::OnOpenPageClicked(const FString& Page)
{
	OpenMenu(Page);
}

void AKVController::OnRepeatTrialClicked()
{
	if (AKVGameMode* GameMode = FindGameMode(*this))
	{
		// A trial left waiting in the base is resumed before it is reset; out in the field the
		// reset runs directly.
		if (GameMode->bInBase)
		{
			GameMode->ResumeExpedition();
		}
		GameMode->ResetTrial();
	}
}

// Serves both the confirmed abandon and the end of a trial, and asks nothing itself, so a button
// that can cost loot must lead through the ABANDONAR page.
void AKVController::OnAbandonRunClicked()
{
	if (AKVGameMode* GameMode = FindGameMode(*this))
	{
		GameMode->AbandonExpedition();
	}
}

void AKVController::OnContinueRunClicked()
{
	AKVGameMode* GameMode = FindGameMode(*this);
	if (GameMode != nullptr && GameMode->bInBase)
	{
		GameMode->ResumeExpedition();
		// Without this return the resume path would also run CloseMenu. Closing is for a run
		// already out in the field, and for a missing game mode.
		return;
	}
	CloseMenu();
}

// Quits unless the save just made is what blocked saving. If the flag goes from false to true, the
// menu is rebuilt and the player stays; if it was already true, quitting goes ahead, since
// otherwise a blocked profile could never be left from the menu.
void AKVController::QuitAfterSave(bool bWasBlocked)
{
	const UKVGameInstance* GameInstance = FindInstance(*this);
	// A failed save blocks saving: quitting now would lose the play since the last durable save without a word.
	if (!bWasBlocked && GameInstance != nullptr && GameInstance->bSaveBlocked)
	{
		RebuildMenu();
		return;
	}
	(void)ConsoleCommand(TEXT("quit"));
}

void AKVController::OnSuspendAndQuitClicked()
{
	const UKVGameInstance* GameInstance = FindInstance(*this);
	// Has to be read before SaveRun. Read afterwards, a failure that happened just now would look
	// like an old block and the game would quit.
	const bool bWasBlocked = GameInstance != nullptr && GameInstance->bSaveBlocked;
	if (AKVGameMode* GameMode = FindGameMode(*this))
	{
		(void)GameMode->SaveRun(false);
	}
	QuitAfterSave(bWasBlocked);
}

void AKVController::OnSaveAndQuitClicked()
{
	UKVGameInstance* GameInstance = FindInstance(*this);
	// Taken before SaveProfile for the same reason as in OnSuspendAndQuitClicked.
	const bool bWasBlocked = GameInstance != nullptr && GameInstance->bSaveBlocked;
	if (GameInstance != nullptr)
	{
		(void)GameInstance->SaveProfile(false);
	}
	QuitAfterSave(bWasBlocked);
}

void AKVController::OnAbandonPageClicked()
{
	if (UKVGameInstance* GameInstance = FindInstance(*this))
	{
		// Sets the page and rebuilds in place, where the other page links go through OpenMenu.
		GameInstance->MenuPage = TEXT("ABANDONAR");
	}
	RebuildMenu();
}

// The member pointer lets one body serve the priority, the guaranteed mod, the trial scene and the
// feedback category. Count must match the table that names the field. Nothing is saved here,
// unlike the route variant, which is a preference.
void AKVController::CycleMenuChoice(int32 UKVGameInstance::*Field, int32 Count)
{
	if (UKVGameInstance* GameInstance = FindInstance(*this))
	{
		GameInstance->*Field = NextInCycle(GameInstance->*Field, Count);
	}
	RebuildMenu();
}

void AKVController::OnPriorityClicked()
{
	// The priority is an input of PlanContract, so the rebuild plans again and may show other
	// families for the same seed.
	CycleMenuChoice(&UKVGameInstance::PriorityObjectiveCycle, PriorityCycleCount);
}

void AKVController::OnGuaranteedModClicked()
{
	CycleMenuChoice(&UKVGameInstance::GuaranteedModCycle, GuaranteedModCycleCount);
}

void AKVController::OnTrialSceneClicked()
{
	CycleMenuChoice(&UKVGameInstance::TrialSceneCycle, TrialSceneCycleCount);
}

void AKVController::OnNewContractClicked()
{
	if (AKVGameMode* GameMode = FindGameMode(*this))
	{
		// Replaces the seed even if one is set, where AddContractRows draws only for 0. The
		// priority and the mod choice stay as they are.
		GameMode->ContractSeed = static_cast<int32>(FPlatformTime::Cycles64() & ContractSeedMask) + 1;
	}
	RebuildMenu();
}

void AKVController::OnDeployClicked(bool bTraining)
{
	AKVGameMode* GameMode = FindGameMode(*this);
	// A missing game mode and a refused start end alike: the menu stays and is redrawn. After a
	// successful start no rebuild is made here.
	if (GameMode == nullptr || !GameMode->StartExpedition(bTraining, -1))
	{
		RebuildMenu();
	}
}

void AKVController::OnRouteVariantClicked()
{
	if (UKVGameInstance* GameInstance = FindInstance(*this))
	{
		(void)SetPreferenceOrPutBack(*GameInstance, &FKVPreferences::RouteVariant,
			NextInCycle(GameInstance->Preferences.RouteVariant, RouteVariantCount));
	}
	// After a failed save the old variant is back in the preferences, so the redrawn button shows
	// what is really stored.
	RebuildMenu();
}

void AKVController::OnTechnicalSamplesClicked()
{
	if (UKVGameInstance* GameInstance = FindInstance(*this))
	{
		(void)SetPreferenceOrPutBack(*GameInstance, &FKVPreferences::TechnicalSamples,
			!GameInstance->Preferences.TechnicalSamples);
	}
	if (AKVGameMode* GameMode = FindGameMode(*this))
	{
		// Runs after the save attempt, when the preference already has its final value, be it the
		// new one or the one put back.
		GameMode->BuildBase();
	}
	RebuildMenu();
}

void AKVController::OnCloseMenuClicked()
{
	CloseMenu();
}
