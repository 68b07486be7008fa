#pragma once

#include "maths/Vec2.h"

#include <array>
#include <optional>
#include <string>

namespace velk::renderer {

// Where the curve view puts time and values, in the pixels of a viewport's overlay camera (origin at the
// viewport's centre, y up). The plot leaves a 60-pixel margin; time runs from the view's start to its end
// across it, and values scale with half the view's height. Plain arithmetic on the settings it is given, so the
// drawing, the key picking and the key rectangle all agree on where a key is.
class CurveViewMapping {
public:
    // Channel bits of a key's manipulation mode and of picked channels.
    static constexpr int kChannelX = 1;
    static constexpr int kChannelY = 2;
    static constexpr int kChannelZ = 4;
    // Degrees per radian: sampled rotation values come in radians, key values in degrees.
    // Rounded, not maths::RadToDeg: the curve view's plotted rotation values have always used this factor.
    static constexpr double kDegreesPerRadian = 57.2958;

    // width × height: the viewport in pixels; scale and offset: the curve view's `Scale` and `Offset`;
    // start and end: the frames at the plot's left and right edges.
    CurveViewMapping(double width, double height, double scale, double offset, double start, double end);

    double PlotWidth() const { return m_Width - 60.0; }
    double HalfPlotWidth() const { return 0.5 * PlotWidth(); }
    double PixelsPerFrame() const { return PlotWidth() / (m_End - m_Start); }
    // Pixels per value unit, and the height of value 0.
    double ValueScale() const { return 0.5 * m_Height * m_Scale; }
    double ValueOffset() const { return m_Offset * m_Scale; }

    double TimeToX(double time) const { return (time - m_Start) * PixelsPerFrame() - HalfPlotWidth(); }
    // radians: a sampled rotation value, drawn in degrees like the keys.
    double ValueToY(double value, bool radians = false) const
    {
        return ValueScale() * (radians ? kDegreesPerRadian : 1.0) * value + ValueOffset();
    }
    // A window pixel (x right, y down, relative to the viewport) in the view's coordinates.
    maths::Vec2 MouseToView(double mouseX, double mouseY) const;
    // Keys right of the plot are neither drawn nor picked.
    bool IsRightOfPlot(double x) const;

    // Horizontal value lines: spacing in pixels, the value step between labelled lines, every how many lines
    // one is major, and the decimals of the labels.
    struct Grid {
        double spacing = 0.0;
        double labelStep = 0.0;
        int majorEvery = 10;
        int decimals = 1;
    };
    Grid GridSteps() const;
    // The lines j = first .. count − 1 drawn at offset ± j · spacing.
    struct GridLines {
        int first = 1;
        int count = 0;
    };
    GridLines GridLineRange(const Grid& grid) const;
    // The label text of a value, with a "." whatever the locale.
    static std::string FormatLabel(const Grid& grid, double value);

    // Size of the dots drawn at frames without a key; none for a view of more than 200 frames.
    std::optional<double> SampleDotSize() const;

    // Drawing order of the three channels (bits 1, 2, 4): the picked channel's curve comes first.
    static std::array<int, 3> ChannelOrder(int pickedChannel);
    // 0, 1, 2 for the bits 1, 2, 4.
    static int ChannelIndex(int channel) { return channel == kChannelX ? 0 : (channel == kChannelY ? 1 : 2); }

    double Width() const { return m_Width; }
    double Height() const { return m_Height; }
    double Start() const { return m_Start; }
    double End() const { return m_End; }

private:
    double m_Width;
    double m_Height;
    double m_Scale;
    double m_Offset;
    double m_Start;
    double m_End;
};

} // namespace velk::renderer
