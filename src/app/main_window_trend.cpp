// The trend's sampling tick.
#include "app/main_window.h"

#include "display/trend_screen.h"

void Form_main_window::Timer_update_graph_Timer()
{
    if (ended_ || !meter_is_selected(current_meter_))
        return;
    const float now = platform_.monotonic->seconds();
    trend_sample sample{};
    sample[0] = now;
    const int sources[] = {0, 1, 2, 6, 7, 8};
    for (std::size_t k = 0; k < 6; ++k) {
        const auto& entry = catalogue_[static_cast<std::size_t>(sources[k])];
        sample[k + 1] = parameter_is_stale(entry, now) ? trend_no_data : entry.current_value;
    }
    graph_data_add(trend_ring_, sample);
    if (trend_view->Check_graph_pause->isChecked() || current_screen_ != screen_trend)
        return;
    trend_view->Picture_graph->update();
}
