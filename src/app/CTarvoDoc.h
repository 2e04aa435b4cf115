#pragma once

// The single document: it holds no data.
class CTarvoDoc {
};
