// The angles the element drawer and its outline builders compute with. Outlines of stored
// markup must come out the same on every build, so π is the short value the drawer has always
// used, and each derived angle is written as the number it has always been.
#pragma once

constexpr double kDrawPi = 3.14159265;
constexpr double kDrawHalfPi = 1.570796325;
constexpr double kDrawTwoPi = 6.2831853;
constexpr double kDrawThreeHalfPi = 4.712388975;
constexpr double kDrawPiEighth = 0.39269908125;
constexpr double kDrawSevenPiEighths = 2.74889356875;
constexpr double kDrawFiveDegrees = 0.0872664625;
constexpr double kDrawDegree = 0.0174532925;

// Point counts of the closed outlines (the first point repeated at the end).
constexpr int kEllipseOutlineCount = 73;
constexpr int kRoundedRectOutlineCount = 79;
constexpr int kRectangleOutlineCount = 5;
constexpr int kSmoothCloudOutlineCount = 900;
