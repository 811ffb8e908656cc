/*
 * Chooses the renderer from the launch options; bNoRender is tested first, so it wins over
 * bOffscreen, which goes to the GL settings alone.
 */
#include "Render/RendererFactory.h"

#include "Render/GLRenderer.h"
#include "Render/HeadlessRenderer.h"

std::unique_ptr<IRenderer> CreatePlatformRenderer(const FEngineOptions& Options)
{
	const FViewportSize Size{Options.ResX, Options.ResY};
	if (Options.bNoRender)
	{
		return std::make_unique<FHeadlessRenderer>(Size);
	}
	FGLRendererSettings Settings;
	Settings.Size = Size;
	Settings.bOffscreen = Options.bOffscreen;
	return FGLRenderer::Create(Settings);
}
