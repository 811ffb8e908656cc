/*
 * Builds the options page with its four sub-tabs and the help page, and applies what their
 * controls change. Settings take three routes: preferences are edited and saved at once, graphics
 * choices collect in PendingVideo until a trial is started, and the reference size is written into
 * the profile's loadout with a critical save. Most handlers end with RebuildMenu, so labels are
 * plain text read at build time. The volume sliders and the note box are the exception: a rebuild
 * would replace the widget under the player's hand, so they update the stored value without one.
 */
#include "Korvanthel/UI/KVMenuPages.h"

#include "Core/Text.h"
#include "CoreUObject/WeakObjectPtr.h"
#include "Engine/World.h"
#include "Slate/Button.h"
#include "Slate/CoreStyle.h"
#include "Slate/EditableTextBox.h"
#include "Slate/HorizontalBox.h"
#include "Slate/InputKeySelector.h"
#include "Slate/Slider.h"
#include "Slate/TextBlock.h"
#include "Slate/VerticalBox.h"

#include "Korvanthel/Actors/KVSounds.h"
#include "Korvanthel/Data/KVLoadout.h"
#include "Korvanthel/Data/KVMechStats.h"
#include "Korvanthel/Data/KVProfile.h"
#include "Korvanthel/Persistence/KVEventLog.h"
#include "Korvanthel/Persistence/KVGameInstance.h"
#include "Korvanthel/Persistence/KVKeyBindings.h"
#include "Korvanthel/UI/KVController.h"
#include "Korvanthel/UI/KVMenuHandlers.h"
#include "Korvanthel/UI/KVHudTexts.h"
#include "Korvanthel/UI/KVUI.h"
#include "Korvanthel/World/KVGameMode.h"

namespace
{
using namespace KVUI;

constexpr float SubTabGap = 6.0f;
constexpr float SettingButtonGap = 5.0f;
constexpr float KeyRowGap = 3.0f;
constexpr float VolumeLabelGap = 9.0f;
constexpr float SliderGap = 8.0f;
constexpr float TestSoundGap = 8.0f;
constexpr float VideoButtonGap = 6.0f;
constexpr float TrialButtonGap = 8.0f;
constexpr float ReadingButtonGap = 6.0f;
constexpr float HintButtonGap = 4.0f;
constexpr float FeedbackGap = 5.0f;
constexpr float KeyLabelShare = 0.6f;
constexpr float KeySelectorShare = 0.4f;
constexpr float VolumeStep = 0.05f;
constexpr int32 VolumeLabelSize = 14;
constexpr int32 FeedbackBoxTextSize = 12;
// One bit of DismissedHints per topic. The handler stores the mask as uint8, so there is room for
// eight topics at most.
constexpr int32 HintTopicCount = 5;
// Must match both FeedbackCategoryLabels and the separate CategoryNames table in
// OnSaveFeedbackClicked; the same index is used in the two.
constexpr int32 FeedbackCategoryCount = 5;
constexpr int32 FeedbackScoreCount = 5;

// Also the lowest value: past 3.00 the cycle starts again at 0.25, which gives twelve settings.
constexpr float SensitivityStep = 0.25f;
constexpr float MaxSensitivity = 3.0f;
constexpr float TestSoundVolume = 0.35f;
constexpr float ReferenceHeightStep = 25.0f;
constexpr float ReferenceHeightLast = 300.0f; // from here the next click starts again at the first
constexpr float ReferenceHeightFirst = 150.0f;
// With the two limits below this gives 70, 80 and so on up to 130, then 70 again. The height runs
// in the same way from 150 to 300 in steps of 25.
constexpr float ReferenceWidthStep = 10.0f;
constexpr float ReferenceWidthLast = 130.0f;
constexpr float ReferenceWidthFirst = 70.0f;

// The position is the value stored in OptionsTab, so the order must follow the cases of the switch
// in BuildOpciones.
const TCHAR* const SubTabLabels[] = {TEXT("CONTROLES"), TEXT("AUDIO"), TEXT("GRAFICOS"), TEXT("LECTURA / ESCALA")};
// Indexed by the Mode of the video settings. OnWindowModeClicked cycles with a literal 3 that has
// to follow the number of entries.
const TCHAR* const WindowModeLabels[] = {TEXT("Pantalla completa"), TEXT("Sin bordes / resolucion del escritorio"),
	TEXT("Ventana")};
// Indexed by Quality, with a literal 4 in OnQualityClicked. OnSafeGraphicsClicked also counts on
// "Media" being entry 1, and on "Ventana" being entry 2 above.
const TCHAR* const QualityLabels[] = {TEXT("Baja"), TEXT("Media"), TEXT("Alta"), TEXT("Muy alta")};
// The 0 stands for no limit, as the button label in BuildGraficos shows. The order here is the
// order of the clicks.
const int32 FpsCycle[] = {0, 30, 60, 120, 144, 240};
// The names the page shows; the save handler keeps its own copy (below), as the event log's readers rely on it.
const TCHAR* const FeedbackCategoryLabels[] = {TEXT("ESCALA_COMBATE"), TEXT("MODS"), TEXT("VARIEDAD"), TEXT("ECONOMIA"),
	TEXT("GUARDADO")};

const FName RegularTypeface(TEXT("Regular"));

void AddSettingButton(const FKVMenuPageContext& Context, const FString& Label, TFunction<void()> OnClick, float Gap)
{
	AddButtonRow(Context.Body, Label, std::move(OnClick), Gap, Palette::Button);
}

void AddSubTabRow(const FKVMenuPageContext& Context)
{
	const TSharedRef<SHorizontalBox> Row = SNew(SHorizontalBox);
	// Tab is captured by value, so each button keeps its own number after the loop has moved on; a
	// reference would be dangling by the time of the click.
	for (int32 Tab = 0; Tab < 4; ++Tab)
	{
		// Equal shares and one colour: the sub-tab on screen is not highlighted.
		Row->AddSlot().FillWidth(1.0f).Padding(
			GapBeforeHorizontal(Tab, SubTabGap))[MakeButton(FString(SubTabLabels[Tab]),
			OnController(Context.Controller, [Tab](AKVController& Live) { Live.OnOptionsTabClicked(Tab); }),
			Palette::Button)];
	}
	Context.Body->AddSlot().AutoHeight().Padding(0.0f, SubTabGap)[Row];
}

// The fixed settings come first, then one row per bindable action. A row's number is the action's
// index, and the same index goes to OnRebindKeySelected, so labels, stored keys and actions must
// keep one order.
void BuildControles(const FKVMenuPageContext& Context)
{
	const FKVPreferences& Preferences = Context.GameInstance.Preferences;
	AddTextRow(Context.Body,
		TEXT("Pulsa una tecla para reasignar. ESC cancela y siempre abre la pausa. Sin combinaciones de teclas ni "
			 "mando; los conflictos se rechazan."),
		13, Palette::Muted);
	AddSettingButton(Context, FString::Printf(TEXT("Sensibilidad: %.2f / cambiar"), Preferences.Sensitivity),
		OnController(Context.Controller, [](AKVController& Live) { Live.OnSensitivityClicked(); }), SettingButtonGap);
	AddSettingButton(Context, FString(Preferences.InvertY ? TEXT("Invertir Y: SI") : TEXT("Invertir Y: NO")),
		OnController(Context.Controller, [](AKVController& Live) { Live.OnInvertYClicked(); }), SettingButtonGap);
	AddSettingButton(Context,
		FString(Preferences.AimToggle ? TEXT("Apuntado: ALTERNAR / cambiar a mantener")
									  : TEXT("Apuntado: MANTENER / cambiar a alternar")),
		OnController(Context.Controller, [](AKVController& Live) { Live.OnAimModeClicked(); }), SettingButtonGap);
	AddSettingButton(Context, FString(TEXT("RESTAURAR TECLAS PREDETERMINADAS")),
		OnController(Context.Controller, [](AKVController& Live) { Live.OnRestoreKeysClicked(); }), SettingButtonGap);

	const TArray<FString>& Labels = GetActionLabels();
	// OnController makes actions without arguments, but the key selector passes the chosen key, so
	// the weak pointer is captured by hand in this function.
	const TWeakObjectPtr<AKVController> Weak(&Context.Controller);
	for (int32 Action = 0; Action < KVKeyBindings::ActionCount; ++Action)
	{
		// A stored key list shorter than ActionCount gives an empty key for the missing rows; the
		// row still appears and can be assigned.
		const FKey Key = Preferences.Keys.IsValidIndex(Action) ? Preferences.Keys[Action] : FKey();
		const TSharedRef<SHorizontalBox> Row = SNew(SHorizontalBox);
		Row->AddSlot()
			.FillWidth(KeyLabelShare)
			.VAlign(VAlign_Center)[MakeText(Labels.IsValidIndex(Action) ? Labels[Action] : FString(TEXT("sin datos")),
				13, Palette::Text)];
		Row->AddSlot().FillWidth(
			KeySelectorShare)[SNew(SInputKeySelector)
								  .SelectedKey(Key)
								  .TextStyle(&GKVMenuTextStyle)
								  .ButtonColorAndOpacity(Palette::Button)
								  .KeySelectionText(FText::FromString(FString(TEXT("Pulsa tecla / ESC cancela"))))
								  .OnKeySelected(
									  [Weak, Action](const FKey& Chosen)
									  {
										  // The selector can outlive the controller, so the
										  // pointer is resolved at the moment of the choice and a
										  // dead one drops the key.
										  if (AKVController* Live = Weak.Get())
										  {
											  Live->OnRebindKeySelected(Action, Chosen);
										  }
									  })];
		Context.Body->AddSlot().AutoHeight().Padding(0.0f, KeyRowGap)[Row];
	}
	AddTextRow(Context.Body,
		TEXT("Raton X/Y sigue controlando la vista. Siguiente objetivo usa ambas direcciones de rueda solo con la "
			 "asignacion predeterminada."),
		12, Palette::Muted);
}

// Two label and slider pairs, where row 0 is the master volume and row 1 the effects.
// FormatVolumeLabel and SetVolume use the same numbering.
void BuildAudio(const FKVMenuPageContext& Context)
{
	AddTextRow(Context.Body, TEXT("VOLUMEN / efectos sinteticos provisionales"), 17, Palette::Heading);
	const TWeakObjectPtr<UKVGameInstance> WeakInstance(&Context.GameInstance);
	const TWeakObjectPtr<AKVController> Weak(&Context.Controller);
	const FKVPreferences& Preferences = Context.GameInstance.Preferences;
	for (int32 Row = 0; Row < 2; ++Row)
	{
		// The text is bound to a function instead of a fixed string, so the percentage follows the
		// drag without a menu rebuild. The function holds the game instance weakly and gives an
		// empty text once it is gone.
		const TSharedRef<STextBlock> Label =
			SNew(STextBlock)
				.Text(TAttribute<FText>(
					[WeakInstance, Row]()
					{
						const UKVGameInstance* Instance = WeakInstance.Get();
						return FText::FromString(
							Instance != nullptr ? FormatVolumeLabel(Row, Instance->Preferences) : FString());
					}))
				.Font(FCoreStyle::GetDefaultFontStyle(RegularTypeface, ScaleTextSize(VolumeLabelSize)))
				.ColorAndOpacity(Palette::Text);
		Context.Body->AddSlot().AutoHeight().Padding(0.0f, VolumeLabelGap)[Label];
		// Needed as a named pointer because SNew inside the slot would leave nothing to hand to
		// the controller afterwards.
		TSharedPtr<SSlider> Slider;
		Context.Body->AddSlot().AutoHeight().Padding(0.0f,
			SliderGap)[SAssignNew(Slider, SSlider)
						   .Value(Row == 1 ? Preferences.EffectsVolume : Preferences.MasterVolume)
						   .StepSize(VolumeStep)
						   .OnValueChanged(
							   [Weak, Row](float Value)
							   {
								   if (AKVController* Live = Weak.Get())
								   {
									   Live->OnVolumeSliderChanged(Row, Value);
								   }
							   })];
		// SetVolume uses this entry to move the thumb to the stored value. Building the tab again
		// replaces the entry with the new tree's slider.
		Context.Controller.VolumeSliders[Row] = Slider;
	}
	AddSettingButton(Context, FString(TEXT("ESCUCHAR EFECTO DE PRUEBA")),
		OnController(Context.Controller, [](AKVController& Live) { Live.OnTestSoundClicked(); }), TestSoundGap);
	AddTextRow(Context.Body,
		TEXT("Todos los sonidos del prototipo pasan por ambos volumenes. Esta entrega no incluye musica ni sonidos "
			 "terminados traidos de un producto anterior."),
		13, Palette::Muted);
}

// Shows PendingVideo, which may differ from what is on screen. The choice buttons and the safe
// preset only edit that copy; PROBAR Y CONFIRMAR is the one that starts a trial.
void BuildGraficos(const FKVMenuPageContext& Context)
{
	const FKVVideoSettings& Video = Context.GameInstance.PendingVideo;
	AddTextRow(Context.Body,
		TEXT("Los cambios se guardan solo al confirmar. Sin confirmacion vuelven atras a los 15 s, incluso con el "
			 "juego pausado."),
		13, Palette::Amber);
	AddSettingButton(Context,
		FString::Printf(TEXT("Resolucion: %d x %d (ventana / pantalla completa)"), Video.Width, Video.Height),
		OnController(Context.Controller, [](AKVController& Live) { Live.OnResolutionClicked(); }), VideoButtonGap);
	AddSettingButton(Context, FString(TEXT("Modo: ")) + FixedName(WindowModeLabels, Video.Mode),
		OnController(Context.Controller, [](AKVController& Live) { Live.OnWindowModeClicked(); }), VideoButtonGap);
	AddSettingButton(Context, FString(TEXT("Calidad: ")) + FixedName(QualityLabels, Video.Quality),
		OnController(Context.Controller, [](AKVController& Live) { Live.OnQualityClicked(); }), VideoButtonGap);
	AddSettingButton(Context,
		Video.Fps != 0 ? FString::Printf(TEXT("Limite de FPS: %d"), Video.Fps)
					   : FString(TEXT("Limite de FPS: sin limite")),
		OnController(Context.Controller, [](AKVController& Live) { Live.OnFpsLimitClicked(); }), VideoButtonGap);
	AddSettingButton(Context, FString(TEXT("PROBAR Y CONFIRMAR GRAFICOS")),
		OnController(Context.Controller, [](AKVController& Live) { Live.OnTryGraphicsClicked(); }), TrialButtonGap);
	AddSettingButton(Context, FString(TEXT("PREPARAR GRAFICOS SEGUROS / 720p ventana media 60 FPS")),
		OnController(Context.Controller, [](AKVController& Live) { Live.OnSafeGraphicsClicked(); }), TrialButtonGap);
}

void BuildLectura(const FKVMenuPageContext& Context)
{
	const FKVPreferences& Preferences = Context.GameInstance.Preferences;
	// The scale is a factor, so 1.15 shows as 115%. The %% prints the one percent sign.
	AddSettingButton(Context,
		FString::Printf(TEXT("Tamano del texto: %.0f%% / cambiar"), static_cast<double>(Preferences.TextScale) * 100.0),
		OnController(Context.Controller, [](AKVController& Live) { Live.OnTextScaleClicked(); }), ReadingButtonGap);
	AddSettingButton(Context,
		FString(Preferences.ReducedMotion ? TEXT("Feedback de movimiento: REDUCIDO")
										  : TEXT("Feedback de movimiento: NORMAL")),
		OnController(Context.Controller, [](AKVController& Live) { Live.OnMotionFeedbackClicked(); }),
		ReadingButtonGap);
	// A copy of the profile's loadout, or a default one when there is no profile, so the reference
	// row can be printed either way.
	const FKVLoadout Loadout = Context.Profile != nullptr ? Context.Profile->Loadout : FKVLoadout();
	AddTextRow(Context.Body,
		FString::Printf(TEXT("NPC de referencia provisional: %.0f cm alto x %.0f cm ancho. Mecha: %.0f x %.0f cm (1.75 "
							 "en ambos ejes)."),
			Loadout.ReferenceHeight, Loadout.ReferenceWidth, Context.Stats.HeightUnit, Context.Stats.WidthUnit),
		14, Palette::Amber);
	AddTextRow(Context.Body,
		TEXT("Aun no se ha identificado el personaje canonico de referencia mas alto. Estos valores son un proxy "
			 "editable, no una medicion canonica."),
		13, Palette::Muted);
	AddSettingButton(Context, FString(TEXT("Altura de referencia +25 cm (solo base)")),
		OnController(Context.Controller, [](AKVController& Live) { Live.OnReferenceHeightClicked(); }),
		ReadingButtonGap);
	AddSettingButton(Context, FString(TEXT("Anchura de referencia +10 cm (solo base)")),
		OnController(Context.Controller, [](AKVController& Live) { Live.OnReferenceWidthClicked(); }),
		ReadingButtonGap);
}
} // namespace

// Any row other than 1 reads as the master volume. A gain of 0.35 in row 0 gives "General: 35%".
FString KVUI::FormatVolumeLabel(int32 Row, const FKVPreferences& Preferences)
{
	const bool bEffects = Row == 1;
	const double Gain = bEffects ? Preferences.EffectsVolume : Preferences.MasterVolume;
	return FString::Printf(TEXT("%s: %.0f%%"), bEffects ? TEXT("Efectos") : TEXT("General"), Gain * 100.0);
}

void KVMenuPages::BuildOpciones(const FKVMenuPageContext& Context)
{
	AddSubTabRow(Context);
	// OptionsTab is not checked when it is set; the default case takes the fourth tab and any
	// number outside the range, so the page always has a body between the tab row and the save
	// folder line.
	switch (Context.GameInstance.OptionsTab)
	{
		case 0:
			BuildControles(Context);
			break;
		case 1:
			BuildAudio(Context);
			break;
		case 2:
			BuildGraficos(Context);
			break;
		default:
			BuildLectura(Context);
			break;
	}
	AddTextRow(Context.Body, FString(TEXT("Guardados de este perfil: ")) + Context.GameInstance.SaveDir, 12,
		Palette::Muted);
}

// Shown for AYUDA and for any name the page table lacks, so it must work without a profile; it
// reads the game instance alone. Hints come first, then the keys and reference texts, and the
// feedback form last.
void KVMenuPages::BuildAyuda(const FKVMenuPageContext& Context)
{
	const UKVGameInstance& GameInstance = Context.GameInstance;
	const TSharedRef<SVerticalBox>& Body = Context.Body;
	AddTextRow(Body, TEXT("AYUDAS CONTEXTUALES / siempre disponibles aqui"), 18, Palette::Heading);
	for (int32 Topic = 0; Topic < HintTopicCount; ++Topic)
	{
		AddTextRow(Body, GetHintTopicTitle(Topic), 15, Palette::Amber);
		AddTextRow(Body, GetHintTopicText(Topic, &GameInstance), 13, Palette::Text);
		// Topic n is bit n. With DismissedHints at 5, binary 101, topics 0 and 2 are dismissed and
		// offer to be shown again, while topic 1 offers to be dismissed.
		const bool bDismissed = (GameInstance.Preferences.DismissedHints & (1u << Topic)) != 0;
		AddSettingButton(Context,
			FString(bDismissed ? TEXT("VOLVER A MOSTRAR EN COMBATE") : TEXT("DESCARTAR ESTA AYUDA EN COMBATE")),
			OnController(Context.Controller, [Topic](AKVController& Live) { Live.OnToggleHintClicked(Topic); }),
			HintButtonGap);
	}
	AddTextRow(Body,
		FString(TEXT("Informes de expedicion: ")) + GameInstance.SaveDir
			+ TEXT("/Reports. Origen humano sin revisar o automatico identificado; no equivalen a aceptacion."),
		12, Palette::Muted);
	AddTextRow(Body,
		TEXT("Las ayudas aparecen seis segundos de juego por tema y expedicion; las advertencias criticas las ocultan. "
			 "Puedes consultarlas aqui, descartarlas o restaurarlas. ESC > OBJETIVO recupera el detalle del "
			 "objetivo."),
		13, Palette::Heading);
	AddTextRow(Body, TEXT("COMO PROBAR"), 18, Palette::Heading);
	const TArray<FName>& Actions = GetBindableActions();
	const TArray<FString>& Labels = GetActionLabels();
	// Stops at the shorter of the two lists, so an action without a label, or the reverse, is left
	// out and not read past the end.
	for (int32 Action = 0; Action < Actions.Num() && Action < Labels.Num(); ++Action)
	{
		AddTextRow(Body, Labels[Action] + TEXT(": ") + GameInstance.GetKeyLabel(Actions[Action]), 12, Palette::Muted);
	}

	// Looked up on each build, so the texts below name the keys bound now and not the defaults.
	const FString Melee = GameInstance.GetKeyLabel(FName(TEXT("Melee")));
	const FString Revive = GameInstance.GetKeyLabel(FName(TEXT("Revive")));
	const FString Interact = GameInstance.GetKeyLabel(FName(TEXT("Interact")));
	// Only the SALUD entry goes through Printf, and so it alone doubles its percent sign. The
	// others are shown as written; a doubled sign there would appear twice.
	const FString References[] = {
		TEXT("Raton: vista. ESC: pausa siempre. OPCIONES permite cambiar teclas, sensibilidad, audio, graficos y "
			 "tamano del texto."),
		TEXT("GUARDIA: 40% menos dano directo frontal durante 3 s; espalda y zonas no protegidas. PULSO: amenazas "
			 "activas a 5 H durante 4 s, incluso tras cobertura; no revela senales ni botin. Recargas separadas de 20 "
			 "s, guardadas al suspender."),
		TEXT("EQUIPO: cinco mods por pieza; duplicados necesitan copias distintas. Una tasa de recuperacion mayor "
			 "significa esperar menos. Compara el resultado global de la siguiente pieza o copia antes de cambiar."),
		TEXT("ESC libera el raton. La fijacion ayuda a orientar la camara, no convierte las balas en misiles. El calor "
			 "se enfria progresivamente tras 0.5 s sin un disparo emitido; al sobrecalentar debes bajar al 30%."),
		TEXT("MANOS: izquierda elige Linea, Abanico o Area; derecha Impacto, Penetracion o Freno. Penetracion "
			 "atraviesa un enemigo, nunca una pared. Area respeta coberturas. Freno no se encadena indefinidamente."),
		FString::Printf(TEXT("SALUD: no hay regeneracion. Remata con [%s] para recuperar 10%%. Un ataque cura una sola "
							 "vez aunque mate a varios. Una reactivacion por expedicion: [%s] inicia 5 s dentro de "
							 "una ventana de 30 s."),
			*Melee, *Revive),
		FString(TEXT("OBJETIVOS: Destruccion: acopladores y nucleo. Defensa: tres oleadas con reparaciones entre "
					 "ellas. Control: dos reles en orden, disputados por enemigos. Transporte: acopla la carga y "
					 "entregala en una terminal. Exploracion: tres senales con pistas de proximidad. Supervivencia: "
					 "tres oleadas finitas. Reparar, acoplar, entregar y registrar usan ["))
			+ Interact + TEXT("]."),
		TEXT("GUARDADO: automatico cada 5 s y en cambios criticos. Salir desde el menu conserva la expedicion. Tras un "
			 "cierre brusco se recupera el ultimo punto durable, no los fotogramas que aun no se escribieron. No "
			 "inicies otro proceso sobre el mismo perfil."),
	};
	for (const FString& Line : References)
	{
		AddTextRow(Body, Line, 13, Palette::Text);
	}
	AddTextRow(Body,
		TEXT("PRUEBAS RECOMENDADAS: 1) comparar NPC y mecha en base; 2) probar cuatro pares iniciales; 3) "
			 "equipar/quitar mod y medir; 4) completar semillas y familias distintas; 5) extraer, fabricar, cerrar y "
			 "reabrir; 6) repetir en laboratorio con nueve combinaciones y copias suficientes."),
		14, Palette::Amber);
	AddTextRow(Body,
		TEXT("Esta entrega usa arte geometrico y sin audio final. No incluye multijugador, PvP, amputaciones, equipo "
			 "cambiante durante mision ni consumibles. Las cifras y duraciones necesitan pruebas humanas."),
		13, Palette::Muted);
	AddTextRow(Body, TEXT("OBSERVACIONES LOCALES / no se envian a ningun servicio"), 15, Palette::Heading);
	AddSettingButton(Context,
		FString(TEXT("Categoria: ")) + FixedName(FeedbackCategoryLabels, GameInstance.FeedbackCategory),
		OnController(Context.Controller, [](AKVController& Live) { Live.OnFeedbackCategoryClicked(); }), FeedbackGap);
	AddSettingButton(Context,
		FString::Printf(TEXT("Valoracion: %d / 5 (pulsa para cambiar)"), GameInstance.FeedbackScore),
		OnController(Context.Controller, [](AKVController& Live) { Live.OnFeedbackScoreClicked(); }), FeedbackGap);
	const TWeakObjectPtr<AKVController> Weak(&Context.Controller);
	// The box is filled from FeedbackNote and each edit is written back there. That is what keeps
	// a half-written note alive when a click on the category or the score rebuilds the page.
	Body->AddSlot().AutoHeight().Padding(0.0f,
		FeedbackGap)[SNew(SEditableTextBox)
						 .Text(FText::FromString(GameInstance.FeedbackNote))
						 .HintText(FText::FromString(FString(TEXT("Que funciono, que no y como reproducirlo..."))))
						 .Font(FCoreStyle::GetDefaultFontStyle(RegularTypeface, ScaleTextSize(FeedbackBoxTextSize)))
						 .MaxTextLength(MaxFeedbackNoteUnits)
						 .OnTextChanged(
							 [Weak](const FText& Text)
							 {
								 if (AKVController* Live = Weak.Get())
								 {
									 Live->OnFeedbackNoteChanged(Text.ToString());
								 }
							 })];
	AddSettingButton(Context, FString(TEXT("GUARDAR OBSERVACION EN events.jsonl")),
		OnController(Context.Controller, [](AKVController& Live) { Live.OnSaveFeedbackClicked(); }), FeedbackGap);
}

// The handlers ------------------------------------------------------------------------------------------------------

namespace
{
UKVGameInstance* GameInstanceOf(const AKVController& Controller)
{
	return Cast<UKVGameInstance>(Controller.GetGameInstance());
}

// Unless a graphics trial runs, Change edits PendingVideo.
template <typename FunctionType>
void ChangePendingVideo(const AKVController& Controller, FunctionType Change)
{
	UKVGameInstance* GameInstance = GameInstanceOf(Controller);
	// While a trial runs the click is dropped, so these buttons cannot change the pending values
	// between the trial's start and its confirmation.
	if (GameInstance != nullptr && !GameInstance->bGraphicsTrialActive)
	{
		Change(GameInstance->PendingVideo);
	}
}

// Changes one preference and saves; a failed save leaves the confirmed copy in place (the save restores it).
template <typename FunctionType>
void ChangePreference(const AKVController& Controller, FunctionType Change)
{
	if (UKVGameInstance* GameInstance = GameInstanceOf(Controller))
	{
		// Change gets the whole structure and edits the working copy in place, so a callback can
		// work out the next value from the present one. The edit has to come before the save,
		// which stores that copy.
		Change(GameInstance->Preferences);
		(void)GameInstance->SavePreferences();
	}
}

// Only in the base with a modifiable profile: Field takes its next value in First, First + Step, ..., Last
// (a value at or past Last, or not a number, starts again at First), a critical save puts the old value back
// when it fails, and the base is rebuilt either way.
void StepReferenceSize(const AKVController& Controller, float FKVLoadout::*Field, float Step, float Last, float First)
{
	UKVGameInstance* GameInstance = GameInstanceOf(Controller);
	const UWorld* World = Controller.GetWorld();
	AKVGameMode* GameMode = World != nullptr ? Cast<AKVGameMode>(World->GetAuthGameMode()) : nullptr;
	// These tests come before any access to the loadout: CanModifyProfile has to agree before
	// Profile is dereferenced. A refusal changes nothing and leaves the base as it stands.
	if (GameInstance == nullptr || GameMode == nullptr || !GameInstance->CanModifyProfile() || !GameMode->bInBase)
	{
		return;
	}
	// A reference into the live loadout, so the assignment below is already in place when
	// SaveProfile runs, and the old value must be kept aside first.
	float& Value = GameInstance->Profile->Loadout.*Field;
	const float Previous = Value;
	// For the height, 275 goes to 300 and 300 to 150. The test looks at the value before the step,
	// so a stored 290 goes to 315 once and then to 150.
	Value = Value < Last ? Value + Step : First;
	if (!GameInstance->SaveProfile(true))
	{
		Value = Previous;
	}
	// Comes after the put-back, so the base is built with the size that was kept.
	GameMode->BuildBase();
}
} // namespace

void AKVController::OnOptionsTabClicked(int32 Tab)
{
	if (UKVGameInstance* GameInstance = GameInstanceOf(*this))
	{
		// Held on the game instance so the tab survives the rebuild that follows. It is not a
		// preference and nothing is saved.
		GameInstance->OptionsTab = Tab;
	}
	RebuildMenu();
}

void AKVController::OnSensitivityClicked()
{
	ChangePreference(*this,
		[](FKVPreferences& Preferences)
		{
			// From 3.00 the sum is 3.25 and wraps to 0.25. Quarter steps are exact in a float, so
			// repeated clicks reach 3.00 without drifting past the test.
			const float Next = Preferences.Sensitivity + SensitivityStep;
			Preferences.Sensitivity = Next <= MaxSensitivity ? Next : SensitivityStep;
		});
	RebuildMenu();
}

void AKVController::OnInvertYClicked()
{
	ChangePreference(*this, [](FKVPreferences& Preferences) { Preferences.InvertY = !Preferences.InvertY; });
	RebuildMenu();
}

void AKVController::OnAimModeClicked()
{
	// The save result is not needed: on failure the old mode is back in place and the rebuild
	// shows it. The held keys are released in both cases.
	if (UKVGameInstance* GameInstance = GameInstanceOf(*this))
	{
		(void)SetPreferenceOrPutBack(*GameInstance, &FKVPreferences::AimToggle, !GameInstance->Preferences.AimToggle);
	}
	// An aim held under the old mode must not stay latched under the new one.
	FlushPressedKeys();
	RebuildMenu();
}

void AKVController::OnRestoreKeysClicked()
{
	if (UKVGameInstance* GameInstance = GameInstanceOf(*this))
	{
		GameInstance->RestoreDefaultKeys();
	}
	RebuildMenu();
}

void AKVController::OnRebindKeySelected(int32 Action, const FKey& Key)
{
	if (UKVGameInstance* GameInstance = GameInstanceOf(*this))
	{
		(void)GameInstance->RebindAction(Action, Key);
	}
	// Also needed when the key was refused: the selector is created anew from the stored keys and
	// so drops the choice that did not hold.
	RebuildMenu();
}

void AKVController::OnVolumeSliderChanged(int32 Row, float Value)
{
	SetVolume(Row, Value);
}

// Writes one volume, saves it and then brings the slider into line with what is stored. It does
// not rebuild the menu, because this runs during a drag and a rebuild would replace the slider
// being moved.
void AKVController::SetVolume(int32 Row, float Value)
{
	UKVGameInstance* GameInstance = GameInstanceOf(*this);
	// Row also indexes VolumeSliders below, so anything but 0 and 1 is refused before it is used.
	if (GameInstance == nullptr || (Row != 0 && Row != 1))
	{
		return;
	}
	float FKVPreferences::*Field = Row == 1 ? &FKVPreferences::EffectsVolume : &FKVPreferences::MasterVolume;
	GameInstance->Preferences.*Field = Value;
	(void)GameInstance->SavePreferences();
	// Pin gives nothing once the audio tab's tree has been destroyed; the volume is still stored
	// and only the thumb is skipped.
	if (const TSharedPtr<SSlider> Slider = VolumeSliders[Row].Pin())
	{
		// Reads the preference again instead of using Value. A failed save restores the confirmed
		// copy, and the thumb then goes back to that volume.
		Slider->SetValue(GameInstance->Preferences.*Field);
	}
}

void AKVController::OnTestSoundClicked()
{
	PlaySoundByName(this, FString(TEXT("Dash")), TestSoundVolume);
}

void AKVController::OnResolutionClicked()
{
	ChangePendingVideo(*this,
		[](FKVVideoSettings& Video)
		{
			// The width alone picks the step, and the height is set with it so the pair stays
			// 16:9. The cycle is 1280, 1600, 1920 and back; another width, say 2560, enters at
			// 1280 x 720.
			if (Video.Width == 1280)
			{
				Video.Width = 1600;
				Video.Height = 900;
			}
			else if (Video.Width == 1600)
			{
				Video.Width = 1920;
				Video.Height = 1080;
			}
			else
			{
				Video.Width = 1280;
				Video.Height = 720;
			}
		});
	RebuildMenu();
}

void AKVController::OnWindowModeClicked()
{
	ChangePendingVideo(*this, [](FKVVideoSettings& Video) { Video.Mode = NextInCycle(Video.Mode, 3); });
	RebuildMenu();
}

void AKVController::OnQualityClicked()
{
	ChangePendingVideo(*this, [](FKVVideoSettings& Video) { Video.Quality = NextInCycle(Video.Quality, 4); });
	RebuildMenu();
}

void AKVController::OnFpsLimitClicked()
{
	ChangePendingVideo(*this,
		[](FKVVideoSettings& Video)
		{
			constexpr int32 Count = static_cast<int32>(sizeof(FpsCycle) / sizeof(FpsCycle[0]));
			for (int32 Index = 0; Index < Count; ++Index)
			{
				// From 240, the last entry, (5 + 1) % 6 is 0 and the limit is switched off. A
				// limit that is not in the list matches nothing and stays as it is.
				if (FpsCycle[Index] == Video.Fps)
				{
					Video.Fps = FpsCycle[(Index + 1) % Count];
					return;
				}
			}
		});
	RebuildMenu();
}

void AKVController::OnTryGraphicsClicked()
{
	if (UKVGameInstance* GameInstance = GameInstanceOf(*this))
	{
		(void)GameInstance->StartGraphicsTrial();
	}
	// Made whether or not the trial started, so the page shows the state after the attempt.
	RebuildMenu();
}

void AKVController::OnSafeGraphicsClicked()
{
	// The values go by position: width, height, then 2 for "Ventana", 1 for "Media" and 60 FPS.
	// Adding or moving a member of FKVVideoSettings would shift them. This fills the pending copy
	// only; the trial button still has to be pressed.
	ChangePendingVideo(*this, [](FKVVideoSettings& Video) { Video = FKVVideoSettings{1280, 720, 2, 1, 60}; });
	RebuildMenu();
}

void AKVController::OnTextScaleClicked()
{
	ChangePreference(*this,
		[](FKVPreferences& Preferences)
		{
			const float Scale = Preferences.TextScale;
			// Steps 1.0, 1.15, 1.3 and back to 1.0. The limits lie between the steps, so a stored
			// value slightly off 1.15 still counts as 1.15, which a test for equality would miss.
			Preferences.TextScale = Scale < 1.05f ? 1.15f : (Scale < 1.2f ? 1.3f : 1.0f);
		});
	RebuildMenu();
}

void AKVController::OnMotionFeedbackClicked()
{
	ChangePreference(*this,
		[](FKVPreferences& Preferences) { Preferences.ReducedMotion = !Preferences.ReducedMotion; });
	RebuildMenu();
}

void AKVController::OnReferenceHeightClicked()
{
	StepReferenceSize(*this, &FKVLoadout::ReferenceHeight, ReferenceHeightStep, ReferenceHeightLast,
		ReferenceHeightFirst);
	// The stats in the page context are computed once per rebuild, so this also renews the mech
	// size printed beside the reference.
	RebuildMenu();
}

void AKVController::OnReferenceWidthClicked()
{
	StepReferenceSize(*this, &FKVLoadout::ReferenceWidth, ReferenceWidthStep, ReferenceWidthLast, ReferenceWidthFirst);
	RebuildMenu();
}

void AKVController::OnToggleHintClicked(int32 Topic)
{
	UKVGameInstance* GameInstance = GameInstanceOf(*this);
	// The range is tested before Topic is used as a shift count. The XOR flips that one bit: 5
	// with topic 2 becomes 1, and a second click gives 5 again. The cast is required because the
	// shift widens the type, while both arguments of SetPreferenceOrPutBack must agree on uint8.
	if (GameInstance != nullptr && Topic >= 0 && Topic < HintTopicCount)
	{
		(void)SetPreferenceOrPutBack(*GameInstance, &FKVPreferences::DismissedHints,
			static_cast<uint8>(GameInstance->Preferences.DismissedHints ^ (1u << Topic)));
	}
	RebuildMenu();
}

void AKVController::OnFeedbackCategoryClicked()
{
	CycleMenuChoice(&UKVGameInstance::FeedbackCategory, FeedbackCategoryCount);
}

void AKVController::OnFeedbackScoreClicked()
{
	// (score mod 5) + 1 on the 1..5 scale: 3 -> 4 -> 5 -> 1 -> 2; a damaged score comes back into range.
	if (UKVGameInstance* GameInstance = GameInstanceOf(*this))
	{
		const int32 Score = GameInstance->FeedbackScore;
		// The second modulo handles negative values: -7 % 5 is -2, plus 5 is 3, and the score
		// becomes 4. A stored 0 becomes 1.
		GameInstance->FeedbackScore = ((Score % FeedbackScoreCount) + FeedbackScoreCount) % FeedbackScoreCount + 1;
	}
	RebuildMenu();
}

void AKVController::OnFeedbackNoteChanged(const FString& Text)
{
	SetFeedbackNote(Text);
}

// Runs on each edit of the note box, so it neither rebuilds the menu nor saves to disk; a rebuild
// would replace the box while the player types.
void AKVController::SetFeedbackNote(const FString& Text)
{
	UKVGameInstance* GameInstance = GameInstanceOf(*this);
	if (GameInstance == nullptr)
	{
		return;
	}
	// The limit counts string units and not visible characters. It is applied here as well as in
	// the box, so a caller that does not come from the box is held to it too.
	int32 Keep = Text.Len() < MaxFeedbackNoteUnits ? Text.Len() : MaxFeedbackNoteUnits;
	// Never keep the first half of a surrogate pair without its second.
	if (Keep < Text.Len() && Keep > 0)
	{
		const TCHAR Last = Text[Keep - 1];
		if (Last >= 0xD800 && Last <= 0xDBFF)
		{
			// Drops the lone first half, which leaves the note one unit below the limit.
			--Keep;
		}
	}
	GameInstance->FeedbackNote = Text.Left(Keep);
}

void AKVController::OnSaveFeedbackClicked()
{
	// The event log's category names, kept here apart from the page's labels.
	static const TCHAR* const CategoryNames[] = {TEXT("ESCALA_COMBATE"), TEXT("MODS"), TEXT("VARIEDAD"),
		TEXT("ECONOMIA"), TEXT("GUARDADO")};
	if (UKVGameInstance* GameInstance = GameInstanceOf(*this))
	{
		const UKVProfile* Profile = GameInstance->Profile.Get();
		// The note goes last because it is free text: spaces or equals signs in it cannot be taken
		// for a later field. Without a profile the seed is written as 0.
		const FString Detail = FString::Printf(TEXT("category=%s score=%d seed=%d note=%s"),
			*FixedName(CategoryNames, GameInstance->FeedbackCategory), GameInstance->FeedbackScore,
			Profile != nullptr ? Profile->Run.Seed : 0, *GameInstance->FeedbackNote);
		// The note is cleared only after the event has been written. On failure it stays, and the
		// rebuild below puts it back in the box together with the notice.
		if (GameInstance->LogEvent(FString(KVEventKind::HumanFeedback), Detail))
		{
			GameInstance->FeedbackNote.Empty();
			GameInstance->Notice =
				TEXT("Observacion guardada localmente. Gracias; no cuenta como aceptacion automatica.");
		}
		else
		{
			GameInstance->Notice = TEXT("No se pudo escribir la observacion en events.jsonl; la nota sigue en el "
										"cuadro para intentarlo de nuevo.");
		}
	}
	RebuildMenu();
}
