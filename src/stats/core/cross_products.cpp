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
    const double share = w / (n + w);
    const int p = m_p;
    double *__restrict delta = m_delta.data();
    double *__restrict mean = m_mean.data();
    const double *__restrict origin = m_origin.data();
    for (int i = 0; i < p; ++i) {
        const double d = (values[i] - origin[i]) - mean[i];
        delta[i] = d;
        mean[i] += share * d;
    }
    const double f = n * share;
    if (f != 0) {
        double *__restrict cssp = m_cssp.data();
        for (int i = 0; i < p; ++i) {
            const double fi = f * delta[i];
            double *__restrict row = cssp + std::size_t(i) * std::size_t(p);
            for (int j = i; j < p; ++j)
                row[j] += fi * delta[j];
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
