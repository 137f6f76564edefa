#include "stats/core/cross_products.h"

CrossProductAccumulator::CrossProductAccumulator(int variables)
    : m_p(variables), m_origin(std::size_t(variables), 0.0), m_mean(std::size_t(variables), 0.0),
      m_cssp(std::size_t(variables) * std::size_t(variables), 0.0), m_delta(std::size_t(variables), 0.0)
{
}

void CrossProductAccumulator::add(const double *values, std::int64_t times)
{
    if (times < 1)
        return;
    if (m_n == 0)
        for (int i = 0; i < m_p; ++i)
            m_origin[std::size_t(i)] = values[i];
    // n copies of the case at once: the mean moves by w d / (n + w) and the
    // cross-products grow by n w / (n + w) d_i d_j, d being the case's
    // deviation from the old mean (w = 1 is the one-case update).
    const double n = double(m_n);
    const double w = double(times);
    const double total = n + w;
    for (int i = 0; i < m_p; ++i) {
        const double d = (values[i] - m_origin[std::size_t(i)]) - m_mean[std::size_t(i)];
        m_delta[std::size_t(i)] = d;
        m_mean[std::size_t(i)] += w * d / total;
    }
    const double f = n * w / total;
    if (f != 0) {
        for (int i = 0; i < m_p; ++i) {
            const double fi = f * m_delta[std::size_t(i)];
            double *row = &cell(i, 0);
            for (int j = i; j < m_p; ++j)
                row[j] += fi * m_delta[std::size_t(j)];
        }
    }
    m_n += times;
}

double CrossProductAccumulator::mean(int i) const
{
    return m_origin[std::size_t(i - 1)] + m_mean[std::size_t(i - 1)];
}

vmatrix CrossProductAccumulator::matrix() const
{
    vmatrix m(m_p, m_p, 0.0);
    for (int i = 0; i < m_p; ++i)
        for (int j = i; j < m_p; ++j) {
            const double v = m_cssp[std::size_t(i) * std::size_t(m_p) + std::size_t(j)];
            m.SetValue(i + 1, j + 1, v);
            m.SetValue(j + 1, i + 1, v);
        }
    return m;
}
