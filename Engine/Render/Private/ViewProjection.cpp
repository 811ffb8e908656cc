#include "ViewProjection.h"

#include <cmath>

FViewProjection FViewProjection::Make(const FSceneView& View)
{
	FViewProjection Result;
	const double Width = View.Width > 0 ? static_cast<double>(View.Width) : 1.0;
	const double Height = View.Height > 0 ? static_cast<double>(View.Height) : 1.0;
	// PixelsPerUnitDepth = (W / 2) / tan(fov / 2), so the horizontal focal factor is its ratio to the half width.
	const double FocalX = View.PixelsPerUnitDepth / (Width * 0.5);
	const double FocalY = FocalX * Width / Height;
	const double Near = FSceneView::NearClipPlaneCm;
	const double Far = FarClipPlaneCm;
	const double DepthScale = -(Far + Near) / (Far - Near);
	const double DepthOffset = -2.0 * Far * Near / (Far - Near);
	// Rows of the view rotation: GL x = right, y = up, z = -forward.
	const FVector Rows[3] = {View.Right, View.Up, -View.Forward};
	// Projection times view, row by row: clip.x = FocalX * x, clip.y = FocalY * y, clip.z = A z + B, clip.w = -z.
	double Out[4][4] = {};
	for (int32 Column = 0; Column < 3; ++Column)
	{
		const double X = Column == 0 ? Rows[0].X : (Column == 1 ? Rows[0].Y : Rows[0].Z);
		const double Y = Column == 0 ? Rows[1].X : (Column == 1 ? Rows[1].Y : Rows[1].Z);
		const double Z = Column == 0 ? Rows[2].X : (Column == 1 ? Rows[2].Y : Rows[2].Z);
		Out[0][Column] = FocalX * X;
		Out[1][Column] = FocalY * Y;
		Out[2][Column] = DepthScale * Z;
		Out[3][Column] = -Z;
	}
	Out[2][3] = DepthOffset;
	for (int32 Row = 0; Row < 4; ++Row)
	{
		for (int32 Column = 0; Column < 4; ++Column)
		{
			Result.Matrix[Column * 4 + Row] = static_cast<float>(Out[Row][Column]);
		}
	}
	return Result;
}

void FViewProjection::Transform(const float Relative[3], float OutClip[4]) const
{
	for (int32 Row = 0; Row < 4; ++Row)
	{
		OutClip[Row] = Matrix[Row] * Relative[0] + Matrix[4 + Row] * Relative[1] + Matrix[8 + Row] * Relative[2]
			+ Matrix[12 + Row];
	}
}
