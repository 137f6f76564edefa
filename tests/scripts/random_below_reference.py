# Reference draws of the program's generator: seed := seed * 134775813 + 1 (mod 2^32), draw := (seed * n) >> 32.
def draws(seed, n, count):
    for _ in range(count):
        seed = (seed * 134775813 + 1) % 2**32
        yield (seed * n) >> 32, seed
print([d for d, _ in draws(12345, 1000, 8)], list(draws(12345, 1000, 8))[-1][1], [d for d, _ in draws(0, 10, 8)])
